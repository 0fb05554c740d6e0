#pragma once

#include <functional>

#include "platform/event_wait.h"
#include "platform/seams.h"

namespace kavrun {

// The title shows `status` for 2000 ms, then the idle title; `beforeWait`
// runs between setting the status and the wait.
void ShowTitleStatus(const Text& status, WindowView& window, Clock& clock, EventPump& events,
                     const std::function<void()>& beforeWait = {});

constexpr int kStatusMilliseconds = 2000;

}  // namespace kavrun

#pragma once

#include <functional>

#include "platform/seams.h"

namespace kavrun {

// Waits at least `milliseconds` while dispatching window events every 10 ms,
// so the window stays live and commands may run nested inside the wait.
void WaitPumpingEvents(int milliseconds, Clock& clock, EventPump& events);

// The title shows `status` for 2000 ms, then the idle title; `beforeWait`
// runs between setting the status and the wait.
void ShowTitleStatus(const Text& status, WindowView& window, Clock& clock, EventPump& events,
                     const std::function<void()>& beforeWait = {});

constexpr int kStatusMilliseconds = 2000;

}  // namespace kavrun

#pragma once

// Waits that keep the window live: they sleep in 10 ms steps and dispatch the
// window events that came after each step, so handlers the user starts run
// nested inside the wait.

#include "platform/seams.h"

namespace kavrun {

constexpr int kEventStepMilliseconds = 10;

// One step: a 10 ms sleep, then the pending window events.
void SleepThenDispatch(Clock& clock, EventPump& events);

// Waits at least `milliseconds` on the monotonic clock, step by step.
void WaitPumpingEvents(int milliseconds, Clock& clock, EventPump& events);

}  // namespace kavrun

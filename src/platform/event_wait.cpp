/*
 * Builds timed waits from repeated sleep-then-dispatch steps on the given clock.
 */
#include "platform/event_wait.h"

namespace kavrun {

void SleepThenDispatch(Clock& clock, EventPump& events) {
    clock.sleepMs(kEventStepMilliseconds);
    events.dispatchPending();
}

void WaitPumpingEvents(int milliseconds, Clock& clock, EventPump& events) {
    if (milliseconds < 0) {
        return;
    }
    const std::int64_t start = clock.monotonicMs();
    std::int64_t elapsed = 0;
    // Elapsed time is measured before each step, so a 25 ms wait runs four 10 ms steps and a 0 ms
    // wait runs none.
    while (elapsed < milliseconds) {
        elapsed = clock.monotonicMs() - start;
        SleepThenDispatch(clock, events);
    }
}

}  // namespace kavrun

#include "editing/title_status.h"

#include "platform/product_texts.h"

namespace kavrun {

namespace {
constexpr int kStepMilliseconds = 10;
}

void WaitPumpingEvents(int milliseconds, Clock& clock, EventPump& events) {
    if (milliseconds < 0) {
        return;
    }
    const std::int64_t start = clock.monotonicMs();
    std::int64_t elapsed = 0;
    while (elapsed < milliseconds) {
        elapsed = clock.monotonicMs() - start;
        clock.sleepMs(kStepMilliseconds);
        events.dispatchPending();
    }
}

void ShowTitleStatus(const Text& status, WindowView& window, Clock& clock, EventPump& events,
                     const std::function<void()>& beforeWait) {
    window.setTitle(status);
    if (beforeWait) {
        beforeWait();
    }
    WaitPumpingEvents(kStatusMilliseconds, clock, events);
    window.setTitle(IdleTitle());
}

}  // namespace kavrun

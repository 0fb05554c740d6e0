/*
 * Shows a status in the window title for a fixed time while events keep being pumped, then
 * restores the idle title.
 */
#include "editing/title_status.h"

#include "platform/event_wait.h"
#include "product/product_texts.h"

namespace kavrun {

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

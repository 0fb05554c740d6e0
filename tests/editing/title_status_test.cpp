#include "editing/title_status.h"

#include <gtest/gtest.h>

#include "platform/product_texts.h"
#include "support/fakes.h"

namespace kavrun::testing {
namespace {

TEST(WaitPumpingEvents, WaitsAtLeastTheTimeInTenMillisecondSteps) {
    FakeClock clock;
    FakeEventPump events;
    WaitPumpingEvents(2000, clock, events);
    EXPECT_EQ(clock.sleeps.size(), 201u);  // the elapsed time is read before each sleep
    EXPECT_EQ(events.dispatches, 201);
    for (int sleep : clock.sleeps) {
        EXPECT_EQ(sleep, 10);
    }
    FakeClock other;
    WaitPumpingEvents(-1, other, events);
    WaitPumpingEvents(0, other, events);
    EXPECT_TRUE(other.sleeps.empty());
}

TEST(ShowTitleStatus, StatusThenIdleTitleWithNestingInside) {
    FakeWindow window;
    FakeClock clock;
    FakeEventPump events;
    events.onDispatch[5] = [&] { ShowTitleStatus("inner", window, clock, events); };
    ShowTitleStatus("outer", window, clock, events);
    EXPECT_EQ(window.titles, (std::vector<Text>{"outer", "inner", IdleTitle(), IdleTitle()}));
    // The outer wait ends once its own two seconds are over, which the inner
    // wait has already used up.
    EXPECT_GE(clock.now - 1000, 2000);
    EXPECT_LE(clock.now - 1000, 2100);
}

}  // namespace
}  // namespace kavrun::testing

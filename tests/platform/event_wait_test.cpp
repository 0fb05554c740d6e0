/*
 * Checks WaitPumpingEvents with a fake clock and event pump.
 */
#include "platform/event_wait.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace kavrun::testing {
namespace {

// 2000 ms gives 201 ten-millisecond steps; zero and negative times never sleep.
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

}  // namespace
}  // namespace kavrun::testing

#include "editing/title_status.h"

#include <gtest/gtest.h>

#include "product/product_texts.h"
#include "support/fakes.h"

namespace kavrun::testing {
namespace {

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

/*
 * Drives HandleTrayEvent with a fake window and a counting callback, checking that left clicks
 * flip visibility, double clicks don't, and only the end event runs the callback.
 */
#include "window/tray_events.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace kavrun::testing {
namespace {

TEST(HandleTrayEvent, LeftClickTogglesAndRightClickEnds) {
    FakeWindow window;
    int ends = 0;
    const auto end = [&ends] { ++ends; };
    // The fake window starts visible, so this first click hides it.
    HandleTrayEvent(TrayLeftClick, window, end);
    EXPECT_FALSE(window.visible);
    HandleTrayEvent(TrayDoubleClick, window, end);
    EXPECT_FALSE(window.visible);
    HandleTrayEvent(TrayLeftClick, window, end);
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(ends, 0);
    window.visible = false;
    HandleTrayEvent(TrayEnd, window, end);
    EXPECT_EQ(ends, 1);
}

}  // namespace
}  // namespace kavrun::testing

#include "platform/qt/outer_placement.h"

#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace kavrun::testing {
namespace {

// The offscreen platform gives every window a frame of a few pixels, known
// only once the window is shown: the case of a window manager's frame.
QRect Centred(const QWidget& window, QSize outer) {
    const QRect area = window.screen()->availableGeometry();
    return QRect(area.topLeft() + QPoint((area.width() - outer.width()) / 2,
                                         (area.height() - outer.height()) / 2),
                 outer);
}

bool Settle(const OuterPlacement& placement) {
    return QTest::qWaitFor([&] { return placement.settled(); }, 2 * OuterPlacement::kFrameWaitMs);
}

TEST(OuterPlacement, TheDesignedSizeIsTheOuterSizeOnceTheFrameIsKnown) {
    struct Case {
        QSize outer;
    };
    for (const Case& c : {Case{{517, 343}}, Case{{484, 342}}, Case{{300, 201}}}) {
        QWidget window;
        const OuterPlacement* placement = OuterPlacement::Apply(window, c.outer);
        window.show();
        ASSERT_TRUE(Settle(*placement));
        ASSERT_TRUE(placement->framed()) << "the offscreen platform draws a frame";
        const QMargins frame = window.windowHandle()->frameMargins();
        ASSERT_FALSE(frame.isNull());
        EXPECT_EQ(window.frameGeometry(), Centred(window, c.outer)) << c.outer.width();
        EXPECT_EQ(window.size(), c.outer.shrunkBy(frame)) << c.outer.width();
    }
}

// The text input dialog sizes itself to its request before it is shown: that
// size stays, and the dialog takes the designed place all the same.
TEST(OuterPlacement, ASizeTheProgramSetBeforeTheFrameWasKnownStays) {
    QWidget window;
    const OuterPlacement* placement = OuterPlacement::Apply(window, {484, 342});
    window.resize(610, 400);
    window.show();
    ASSERT_TRUE(Settle(*placement));
    EXPECT_EQ(window.size(), QSize(610, 400));
    EXPECT_EQ(window.frameGeometry().topLeft(), Centred(window, {484, 342}).topLeft());
}

// Once placed, the window is the user's: a later resize or move is left alone.
TEST(OuterPlacement, AfterwardsTheUserMayResizeAndMove) {
    QWidget window;
    const OuterPlacement* placement = OuterPlacement::Apply(window, {517, 343});
    window.show();
    ASSERT_TRUE(Settle(*placement));
    window.resize(400, 300);
    window.move(10, 20);
    QTest::qWait(50);
    EXPECT_EQ(window.size(), QSize(400, 300));
    EXPECT_EQ(window.pos(), QPoint(10, 20));
}

}  // namespace
}  // namespace kavrun::testing

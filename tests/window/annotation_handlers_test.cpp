/*
 * Checks two annotation-box helpers on fakes: FitAnnotationBox sizes the box from the window's
 * outer size, and ShowAnnotationLength puts the box's length in the window title.
 */
#include "window/annotation_handlers.h"

#include <gtest/gtest.h>

#include "platform/literal.h"
#include "product/product_texts.h"
#include "support/fakes.h"

namespace kavrun::testing {
namespace {

// The box is 24 narrower and 115 shorter than the window, so 517 × 343 gives 493 × 228, with no
// lower bound: 20 × 100 gives -4 × -15.
TEST(FitAnnotationBox, FollowsTheOuterSizeUnclamped) {
    const std::pair<OuterSize, OuterSize> cases[] = {
        {{517, 343}, {493, 228}},
        {{400, 300}, {376, 185}},
        {{20, 100}, {-4, -15}},
    };
    for (const auto& [outer, box] : cases) {
        FakeWindow window;
        window.size = outer;
        FakeControl annotation;
        FitAnnotationBox(window, annotation);
        EXPECT_EQ(annotation.width, box.width);
        EXPECT_EQ(annotation.height, box.height);
    }
}

// The title counts bytes: 600 is shown although it exceeds the 512-byte maximum the title names,
// and a two-byte text counts as 2.
TEST(ShowAnnotationLength, ShowsTheByteLengthWhateverItIs) {
    FakeWindow window;
    FakeTextBox annotation;
    annotation.value = Text(600, 'x');
    ShowAnnotationLength(annotation, window);
    EXPECT_EQ(window.currentTitle,
              Gbk("澈岚扩展名助手(Kavrun) 1.2.1 - 开发：砚舟 - 当前长度：600(最大允许长度为 512 "
                  "字节)"));
    annotation.value = "\xD6\xD0";
    ShowAnnotationLength(annotation, window);
    EXPECT_EQ(window.currentTitle, AnnotationLengthTitle(2));
}

}  // namespace
}  // namespace kavrun::testing

/*
 * Tests the window's handlers against fake windows and controls, and where the database file is
 * placed. The cases cover the annotation box's size taken from the outer window size, the
 * annotation's byte length in the title, and tray clicks.
 */
#include "window/shell_handlers.h"

#include <gtest/gtest.h>

#include <fstream>

#include "startup/database_path.h"
#include "platform/literal.h"
#include "product/product_texts.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace kavrun::testing {
namespace {

// The box is the outer width less 24 and the outer height less 115. So 517×343 gives 493×228, and
// 20×100 gives -4×-15, because nothing clamps the result at zero.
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

TEST(ShowAnnotationLength, ShowsTheByteLengthWhateverItIs) {
    FakeWindow window;
    FakeTextBox annotation;
    // 600 bytes is past the 512 the title names as the maximum, yet the title still shows 600 as
    // it is.
    annotation.value = Text(600, 'x');
    ShowAnnotationLength(annotation, window);
    EXPECT_EQ(window.currentTitle,
              Gbk("澈岚扩展名助手(Kavrun) 1.2.1 - 开发：砚舟 - 当前长度：600(最大允许长度为 512 "
                  "字节)"));
    // Any two-byte value gives the same title as AnnotationLengthTitle(2), so the length counted
    // is in bytes.
    annotation.value = "\xD6\xD0";
    ShowAnnotationLength(annotation, window);
    EXPECT_EQ(window.currentTitle, AnnotationLengthTitle(2));
}

TEST(HandleTrayEvent, LeftClickTogglesAndRightClickEnds) {
    FakeWindow window;
    int ends = 0;
    const auto end = [&ends] { ++ends; };
    // FakeWindow starts visible. The first left click hides it, a double click leaves it as it is,
    // and the next left click shows it again.
    HandleTrayEvent(TrayLeftClick, window, end);
    EXPECT_FALSE(window.visible);
    HandleTrayEvent(TrayDoubleClick, window, end);
    EXPECT_FALSE(window.visible);
    HandleTrayEvent(TrayLeftClick, window, end);
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(ends, 0);
    window.visible = false;
    // TrayEnd calls the end callback once, even with the window hidden, and nothing else before it
    // called end.
    HandleTrayEvent(TrayEnd, window, end);
    EXPECT_EQ(ends, 1);
}

// The records never land in a build folder or an installed program's folder:
// beside the program only where a database is already kept that way.
TEST(DatabasePath, TheUserFolderUnlessADatabaseIsBesideTheProgram) {
    TempDir dir;
    const std::filesystem::path program = dir / "bin";
    std::filesystem::create_directories(program);
    // With no database beside the program, the user folder is created and the path points into it,
    // and nothing is made in the program folder.
    EXPECT_EQ(DatabasePath(program, dir / "user" / "kavrun"),
              dir / "user" / "kavrun" / DatabaseFileName());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "user" / "kavrun"));
    EXPECT_FALSE(std::filesystem::exists(program / DatabaseFileName()));

    std::ofstream(program / DatabaseFileName()) << "kept beside the program";
    // Once a file of that name exists beside the program, that path is chosen instead; its content
    // is never read.
    EXPECT_EQ(DatabasePath(program, dir / "user" / "kavrun"), program / DatabaseFileName());
    EXPECT_EQ(
        DatabaseFileName().string(),
        "\xE6\xBE\x88\xE5\xB2\x9A\xE6\x89\xA9\xE5\xB1\x95\xE5\x90\x8D\xE6\x9F\xA5\xE8\xAF\xA2.edb");
}

}  // namespace
}  // namespace kavrun::testing

#pragma once

// The whole application on a test's own database, offscreen: its message
// boxes scripted, without a tray icon.

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/fakes.h"
#include "support/temp_dir.h"
#include "window/application.h"

namespace kavrun::testing {

// The options every such test starts from; `messages` may be null (the
// application's own boxes).
inline ApplicationOptions TestApplicationOptions(const std::filesystem::path& database,
                                                 MessageBoxes* messages) {
    ApplicationOptions options;
    options.databasePath = database;
    options.messages = messages;
    options.useTray = false;
    return options;
}

// Lets the application handle what follows for `milliseconds`: events queued
// now, timers that fall due meanwhile.
inline void DispatchEventsFor(int milliseconds) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

// The application started with those options, its widgets found by name.
class ApplicationTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(app_.Start()); }

    template <typename Widget>
    Widget* Find(const char* name) {
        return app_.window().findChild<Widget*>(QString::fromUtf8(name));
    }

    TempDir dir_;
    ScriptedMessageBoxes messages_;
    AppGlobals records_;
    Application app_{TestApplicationOptions(dir_ / "extensions.edb", &messages_), records_};
};

}  // namespace kavrun::testing

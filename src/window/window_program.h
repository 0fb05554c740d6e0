#pragma once

// The window's program, from the records it keeps to the end of its event
// loop: one copy per database, the main window, the later starts it serves.

#include <QString>

#include <filesystem>

namespace kavrun {

class Application;
class SingleInstance;

// Ends the program at once through the exit cleanup; no handler runs after.
[[noreturn]] void EndProgram(int exitCode);

// Answers the requests of later starts on the same database: {"show"} shows
// and raises the window; {"open", path} also identifies the file.
void ServeLaterStarts(SingleInstance& instance, Application& application);

// What the command line gives the window.
struct WindowStart {
    // The database (created when missing, as at first start); the start found
    // it, beside the program or in the user's data folder.
    std::filesystem::path databasePath;
    // A file to identify once the window is up (an absolute path); none when empty.
    QString file;
};

// Program start to end: the records, the window, the event loop. Needs the
// QApplication.
int RunProgram(const WindowStart& start);

}  // namespace kavrun

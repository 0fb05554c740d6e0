#pragma once

// The window module's one entry, which the `kavrun` executable finds with
// dlsym once the command line asks for the window. Plain C types only: the
// executable and the module each hold their own copy of the libraries below
// the window, so no C++ object crosses.

extern "C" {

// The name the executable looks up.
#define KAVRUN_WINDOW_ENTRY "kavrun_window_main"

// argc/argv as main got them (the toolkit reads its own options from them);
// the database's path (native bytes) as the start found it; the file to
// identify once the window is up (UTF-8, absolute), or "" for none. Returns
// the program's exit status.
typedef int (*KavrunWindowEntry)(int argc, char** argv, const char* databasePath,
                                 const char* fileUtf8);
}

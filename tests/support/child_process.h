#pragma once

// Runs code in a forked child process, as a second copy of the program (or a
// program killed half-way) would: the child shares nothing with the test's
// process but the files.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kavrun::testing {

// Runs `body` in a child and waits for it; the child's exit status (the
// value `body` returns), or -1 when it did not exit normally.
int RunInChild(const std::function<int()>& body);

// Starts `body` in a child without waiting; the child exits with its result.
pid_t StartChild(const std::function<int()>& body);

// Waits for a child; its exit status, or -1 when it did not exit normally
// (killed by a signal, say).
int WaitForChild(pid_t child);

// Starts the real program in a child, as a user would from a terminal without
// a display: its data and runtime folders (`XDG_DATA_HOME`,
// `XDG_RUNTIME_DIR`) are `folder`/data and `folder`/runtime, and what it prints
// goes to the file `output`.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& folder, const std::filesystem::path& output);

// The user id of an account without rights to others' files, for running a
// child as somebody else when the tests run as root; -1 when there is none.
int UnprivilegedUserId();

}  // namespace kavrun::testing

/*
 * Runs test code, or the built program, in forked child processes and reports their exit statuses.
 * StartChild forks and exits the child with the body's return value. WaitForChild reaps that
 * child. StartProgram builds every string before forking. In the child, it points the XDG data and
 * runtime folders into the test's folder, selects Qt's offscreen platform, sends output to a file,
 * and execs the program.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace kavrun::testing {

pid_t StartChild(const std::function<int()>& body) {
    // Flushing stdio first keeps buffered output from being written twice, once by each process.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // No exit handlers of the test's process run in the child.
        std::_Exit(body());
    }
    return child;
}

int WaitForChild(pid_t child) {
    if (child < 0) {
        return -1;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    // A child ended by a signal gives -1, as does a failed fork.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunInChild(const std::function<int()>& body) {
    return WaitForChild(StartChild(body));
}

pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& folder, const std::filesystem::path& output) {
    // Everything the child needs is made before the fork.
    const std::string data = (folder / "data").string();
    const std::string runtime = (folder / "runtime").string();
    const std::string outputPath = output.string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    return StartChild([&] {
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const int descriptor = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(descriptor, STDOUT_FILENO);
        dup2(descriptor, STDERR_FILENO);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails; 127 is the shell's status for a command that could not be
        // run.
        return 127;
    });
}

int UnprivilegedUserId() {
    const passwd* nobody = getpwnam("nobody");
    // Gives -1 when the system has no "nobody" user.
    return nobody != nullptr ? static_cast<int>(nobody->pw_uid) : -1;
}

}  // namespace kavrun::testing

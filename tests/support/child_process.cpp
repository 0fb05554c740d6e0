#include "support/child_process.h"

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace kavrun::testing {

pid_t StartChild(const std::function<int()>& body) {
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
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunInChild(const std::function<int()>& body) {
    return WaitForChild(StartChild(body));
}

int UnprivilegedUserId() {
    const passwd* nobody = getpwnam("nobody");
    return nobody != nullptr ? static_cast<int>(nobody->pw_uid) : -1;
}

}  // namespace kavrun::testing

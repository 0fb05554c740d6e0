#pragma once

// Another local user, for the tests of what the program may give away to
// others on the same machine: a process of `nobody` that lays the traps such
// a user could lay, and keeps whatever it is told. Only root can start one.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace kavrun::testing {

struct OtherUser {
    uid_t uid;
    gid_t gid;
};

// `nobody`, when this process may act as that user (it runs as root).
inline std::optional<OtherUser> Nobody() {
    const passwd* user = ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
    if (user == nullptr || user->pw_uid == 0) {
        return std::nullopt;
    }
    return OtherUser{user->pw_uid, user->pw_gid};
}

// The other user's process: it makes the folders (anyone may write there),
// takes and holds the locks (files anyone may open), and listens on the
// sockets (anyone may connect), answering every request as a running copy of
// the program would. What reaches it is kept for the test.
class OtherUserListener {
  public:
    struct Traps {
        std::vector<std::string> folders;
        std::vector<std::string> locks;
        std::vector<std::string> sockets;
    };

    OtherUserListener(const OtherUser& user, const Traps& traps) : traps_(traps) {
        if (::pipe2(ready_, O_CLOEXEC) != 0 || ::pipe2(heard_, O_CLOEXEC | O_NONBLOCK) != 0) {
            return;
        }
        process_ = ::fork();
        if (process_ == 0) {
            // Only system calls from here: the test's other threads are gone.
            Run(user);
        }
        ::close(ready_[1]);
        ::close(heard_[1]);
    }

    ~OtherUserListener() { stop(); }

    // True once every trap is laid (within five seconds).
    bool ready() {
        pollfd wait{ready_[0], POLLIN, 0};
        char sign = 0;
        return process_ > 0 && ::poll(&wait, 1, 5000) == 1 && ::read(ready_[0], &sign, 1) == 1 &&
               sign == 'R';
    }

    // Ends the process; everything that reached it.
    std::string stop() {
        if (process_ > 0) {
            ::kill(process_, SIGKILL);
            ::waitpid(process_, nullptr, 0);
            process_ = -1;
            char buffer[4096];
            ssize_t size = 0;
            while ((size = ::read(heard_[0], buffer, sizeof buffer)) > 0) {
                heard_text_.append(buffer, static_cast<std::size_t>(size));
            }
            ::close(ready_[0]);
            ::close(heard_[0]);
        }
        return heard_text_;
    }

  private:
    [[noreturn]] void Run(const OtherUser& user) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(user.gid, user.gid, user.gid) != 0 ||
            ::setresuid(user.uid, user.uid, user.uid) != 0) {
            ::_exit(2);
        }
        ::umask(0);
        for (const std::string& folder : traps_.folders) {
            if (::mkdir(folder.c_str(), 0777) != 0) {
                ::_exit(3);
            }
        }
        for (const std::string& lock : traps_.locks) {
            const int file = ::open(lock.c_str(), O_RDWR | O_CREAT, 0666);
            if (file < 0 || ::flock(file, LOCK_EX | LOCK_NB) != 0) {
                ::_exit(4);
            }
        }
        constexpr int kMost = 64;
        pollfd watched[kMost];
        int listeners = 0;
        for (const std::string& path : traps_.sockets) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
            const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (socket < 0 || listeners == kMost ||
                ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                ::listen(socket, 16) != 0) {
                ::_exit(5);
            }
            watched[listeners++] = {socket, POLLIN, 0};
        }
        int count = listeners;
        (void)!::write(ready_[1], "R", 1);
        for (;;) {
            if (::poll(watched, static_cast<nfds_t>(count), -1) <= 0) {
                continue;
            }
            for (int i = 0; i < count; ++i) {
                if ((watched[i].revents & (POLLIN | POLLHUP)) == 0) {
                    continue;
                }
                if (i < listeners) {
                    const int client = ::accept(watched[i].fd, nullptr, nullptr);
                    if (client >= 0 && count < kMost) {
                        watched[count++] = {client, POLLIN, 0};
                    }
                    continue;
                }
                char buffer[4096];
                const ssize_t size = ::read(watched[i].fd, buffer, sizeof buffer);
                if (size > 0) {
                    (void)!::write(heard_[1], buffer, static_cast<std::size_t>(size));
                    (void)!::write(watched[i].fd, "ok", 2);
                } else {
                    ::close(watched[i].fd);
                    watched[i--] = watched[--count];
                }
            }
        }
    }

    Traps traps_;
    int ready_[2] = {-1, -1};
    int heard_[2] = {-1, -1};
    pid_t process_ = -1;
    std::string heard_text_;
};

}  // namespace kavrun::testing

#include "app/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

namespace kavrun {

namespace {

constexpr int kAnswerWaitMs = 5000;
constexpr auto kConnectTries = std::chrono::milliseconds(5000);
constexpr char kAccepted[] = "ok";
constexpr std::size_t kLargestRequest = 64 * 1024;

// The same name for every spelling of the same database path.
QString KeyOf(const std::filesystem::path& databasePath) {
    const QFileInfo info(QString::fromStdString(databasePath.string()));
    QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty()) {
        canonical = info.absoluteFilePath();
    }
    return QStringLiteral("kavrun-") +
           QString::fromLatin1(
               QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256)
                   .toHex()
                   .left(24));
}

// A request on the wire: its words in UTF-8, each ended by a zero byte, and
// one more zero byte after the last.
std::string Encode(const QStringList& request) {
    std::string bytes;
    for (const QString& word : request) {
        bytes += word.toUtf8().replace('\0', "").toStdString();
        bytes.push_back('\0');
    }
    bytes.push_back('\0');
    return bytes;
}

// The request once it has arrived whole.
std::optional<QStringList> Decode(const std::string& bytes) {
    QStringList words;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\0', start);
        if (end == std::string::npos) {
            return std::nullopt;
        }
        if (end == start) {
            return words;
        }
        words.push_back(
            QString::fromUtf8(bytes.data() + start, static_cast<qsizetype>(end - start)));
        start = end + 1;
    }
    return std::nullopt;
}

bool AddressOf(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Takes the lock at `path`, created when missing: a lock the system drops
// however its holder ends, so a killed copy leaves none behind. -1 when
// another copy holds it (or it cannot be taken at all).
int TakeLock(const std::string& path) {
    for (;;) {
        const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (file < 0) {
            return -1;
        }
        if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
            ::close(file);
            return -1;
        }
        // A copy that was ending removed the file after this one opened it:
        // a lock on the removed file would keep nobody out, so take it anew.
        struct stat held {};
        struct stat named {};
        if (::fstat(file, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            return file;
        }
        ::close(file);
    }
}

// Only the user who runs this copy may hand it requests.
bool IsSameUser(int socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

}  // namespace

QString SingleInstance::RuntimeFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    return folder;
}

SingleInstance::SingleInstance(const std::filesystem::path& databasePath, const QString& folder) {
    const QString key = KeyOf(databasePath);
    lockPath_ =
        QFile::encodeName(QDir(folder).filePath(key + QStringLiteral(".lock"))).toStdString();
    socketPath_ =
        QFile::encodeName(QDir(folder).filePath(key + QStringLiteral(".socket"))).toStdString();
}

SingleInstance::~SingleInstance() {
    for (auto& [socket, connection] : connections_) {
        connection.notifier.reset();
        ::close(socket);
    }
    connections_.clear();
    listener_.reset();
    if (listening_ >= 0) {
        ::close(listening_);
        ::unlink(socketPath_.c_str());
    }
    if (lock_ >= 0) {
        // Removed while still held: a start that opened it just before
        // finds it removed once it gets the lock, and takes a new one.
        ::unlink(lockPath_.c_str());
        ::close(lock_);
    }
}

SingleInstance::Role SingleInstance::claim(const QStringList& request) {
    lock_ = TakeLock(lockPath_);
    if (lock_ >= 0) {
        serve();
        return Role::Running;
    }
    sockaddr_un address{};
    if (!AddressOf(socketPath_, address)) {
        return Role::Unreachable;
    }
    // The running copy may still be starting: its socket comes a moment
    // after its lock.
    const auto giveUp = std::chrono::steady_clock::now() + kConnectTries;
    int socket = -1;
    for (;;) {
        socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socket >= 0 &&
            ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            break;
        }
        if (socket >= 0) {
            ::close(socket);
        }
        if (std::chrono::steady_clock::now() > giveUp) {
            return Role::Unreachable;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string message = Encode(request);
    const bool sent = ::send(socket, message.data(), message.size(), MSG_NOSIGNAL) ==
                      static_cast<ssize_t>(message.size());
    char answer[sizeof kAccepted] = {};
    pollfd ready{socket, POLLIN, 0};
    const bool answered = sent && ::poll(&ready, 1, kAnswerWaitMs) == 1 &&
                          ::recv(socket, answer, sizeof kAccepted - 1, MSG_WAITALL) ==
                              static_cast<ssize_t>(sizeof kAccepted - 1);
    ::close(socket);
    return answered && std::strcmp(answer, kAccepted) == 0 ? Role::HandedOver : Role::Unreachable;
}

void SingleInstance::serve() {
    sockaddr_un address{};
    if (!AddressOf(socketPath_, address)) {
        return;  // later starts find no copy to hand over to, and say so
    }
    // A socket left by a copy that ended without removing it; the lock says
    // no copy is running.
    ::unlink(socketPath_.c_str());
    listening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listening_ < 0 ||
        ::bind(listening_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listening_, 8) != 0) {
        if (listening_ >= 0) {
            ::close(listening_);
            listening_ = -1;
        }
        return;
    }
    listener_ = std::make_unique<QSocketNotifier>(listening_, QSocketNotifier::Read);
    QObject::connect(listener_.get(), &QSocketNotifier::activated, this, [this] { accept(); });
}

void SingleInstance::accept() {
    for (;;) {
        const int socket = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (socket < 0) {
            return;
        }
        if (!IsSameUser(socket)) {
            ::close(socket);
            continue;
        }
        Connection& connection = connections_[socket];
        connection.notifier = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
        QObject::connect(connection.notifier.get(), &QSocketNotifier::activated, this,
                         [this, socket] { read(socket); });
    }
}

void SingleInstance::read(int socket) {
    Connection& connection = connections_[socket];
    char buffer[4096];
    const ssize_t size = ::recv(socket, buffer, sizeof buffer, 0);
    if (size <= 0) {
        drop(socket);  // closed, or an error, before the request was whole
        return;
    }
    connection.received.append(buffer, static_cast<std::size_t>(size));
    const std::optional<QStringList> request = Decode(connection.received);
    if (!request) {
        if (connection.received.size() > kLargestRequest) {
            drop(socket);
        }
        return;
    }
    ::send(socket, kAccepted, sizeof kAccepted - 1, MSG_NOSIGNAL);
    drop(socket);
    if (onRequest) {
        onRequest(*request);
    }
}

void SingleInstance::drop(int socket) {
    connections_.erase(socket);
    ::close(socket);
}

}  // namespace kavrun

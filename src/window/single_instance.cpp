#include "window/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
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

struct Lock {
    enum class State {
        Held,     // this copy holds it
        Busy,     // another copy holds it
        Refused,  // something that this program did not make is in its place
    };
    State state;
    int file = -1;
};

// Takes the lock at `path`, created when missing: a lock the system drops
// however its holder ends, so a killed copy leaves none behind. A symbolic
// link in its place is not followed, and a file that is not a regular file
// of this user's is neither used nor replaced.
Lock TakeLock(const std::string& path) {
    for (;;) {
        const int file =
            ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (file < 0) {
            return {Lock::State::Refused};
        }
        struct stat held {};
        if (::fstat(file, &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != ::geteuid()) {
            ::close(file);
            return {Lock::State::Refused};
        }
        if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
            const bool busy = errno == EWOULDBLOCK;
            ::close(file);
            return {busy ? Lock::State::Busy : Lock::State::Refused};
        }
        // A copy that was ending removed the file after this one opened it:
        // a lock on the removed file would keep nobody out, so take it anew.
        struct stat named {};
        if (::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            return {Lock::State::Held, file};
        }
        ::close(file);
    }
}

// The user at the other end of a connected socket is this copy's user.
bool IsSameUser(int socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::geteuid();
}

// A connected socket, or -1 when nobody listens (yet) or the queue of
// connections waiting there is full. Never waits for the listener.
int Connect(const sockaddr_un& address) {
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0) {
        return -1;
    }
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    // From here on the request and the answer wait, but not for ever.
    const timeval limit{kAnswerWaitMs / 1000, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) & ~O_NONBLOCK);
    return socket;
}

}  // namespace

QString SingleInstance::RuntimeFolder() {
    return PrivateFolderFor(qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath());
}

QString SingleInstance::PrivateFolderFor(const QString& runtimeFolder,
                                         const QString& temporaryFolder) {
    if (QDir::isAbsolutePath(runtimeFolder) && IsPrivateFolder(runtimeFolder)) {
        return runtimeFolder;
    }
    if (!QDir::isAbsolutePath(temporaryFolder)) {
        return {};
    }
    // Anyone may have made this name first; it is used only when it is ours.
    const QString own =
        QDir(temporaryFolder).filePath(QStringLiteral("kavrun-%1").arg(::geteuid()));
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    return IsPrivateFolder(own) ? own : QString();
}

bool SingleInstance::IsPrivateFolder(const QString& folder) {
    struct stat info {};
    return !folder.isEmpty() && ::lstat(QFile::encodeName(folder).constData(), &info) == 0 &&
           S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 0777) == 0700;
}

QString SingleInstance::LockName(const std::filesystem::path& databasePath) {
    return KeyOf(databasePath) + QStringLiteral(".lock");
}

QString SingleInstance::SocketName(const std::filesystem::path& databasePath) {
    return KeyOf(databasePath) + QStringLiteral(".socket");
}

SingleInstance::SingleInstance(const std::filesystem::path& databasePath, const QString& folder)
    : folder_(folder) {
    if (!folder.isEmpty()) {
        lockPath_ = QFile::encodeName(QDir(folder).filePath(LockName(databasePath))).toStdString();
        socketPath_ =
            QFile::encodeName(QDir(folder).filePath(SocketName(databasePath))).toStdString();
    }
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
    if (!IsPrivateFolder(folder_)) {
        return Role::Alone;
    }
    const Lock lock = TakeLock(lockPath_);
    switch (lock.state) {
        case Lock::State::Held:
            lock_ = lock.file;
            serve();
            return Role::Running;
        case Lock::State::Busy:
            return handOver(request);
        case Lock::State::Refused:
            break;
    }
    return Role::Alone;
}

SingleInstance::Role SingleInstance::handOver(const QStringList& request) {
    sockaddr_un address{};
    if (!AddressOf(socketPath_, address)) {
        return Role::Unreachable;
    }
    // The running copy may still be starting: its socket comes a moment
    // after its lock.
    const auto giveUp = std::chrono::steady_clock::now() + kConnectTries;
    int socket = -1;
    while ((socket = Connect(address)) < 0) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return Role::Unreachable;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Nothing is told to a listener of another user's.
    if (!IsSameUser(socket)) {
        ::close(socket);
        return Role::Alone;
    }
    const std::string message = Encode(request);
    const bool sent = ::send(socket, message.data(), message.size(), MSG_NOSIGNAL) ==
                      static_cast<ssize_t>(message.size());
    char answer[sizeof kAccepted] = {};
    const bool answered = sent && ::recv(socket, answer, sizeof kAccepted - 1, MSG_WAITALL) ==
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
    // A flood of later starts (the desktop opening many files with the
    // program) waits in the queue rather than being turned away.
    if (listening_ < 0 ||
        ::bind(listening_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listening_, SOMAXCONN) != 0) {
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
    if (size < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;  // nothing there after all
    }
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

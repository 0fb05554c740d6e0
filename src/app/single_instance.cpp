#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace kavrun {

namespace {

constexpr int kAnswerWaitMs = 5000;
constexpr int kConnectTriesMs = 5000;
const QByteArray kAccepted = "ok";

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
    lockPath_ = QDir(folder).filePath(key + QStringLiteral(".lock"));
    socketPath_ = QDir(folder).filePath(key + QStringLiteral(".socket"));
}

SingleInstance::~SingleInstance() {
    server_.close();
}

SingleInstance::Role SingleInstance::claim(const QStringList& request) {
    lock_ = std::make_unique<QLockFile>(lockPath_);
    // Held for the life of the program: never stale by age, only when the
    // process that holds it is gone.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        serve();
        return Role::Running;
    }
    lock_.reset();
    // The running copy may still be starting: its socket comes a moment after
    // its lock.
    QElapsedTimer waited;
    waited.start();
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(500)) {
            break;
        }
        if (waited.elapsed() > kConnectTriesMs) {
            return Role::Unreachable;
        }
        QThread::msleep(50);
    }
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << request;
    socket.write(message);
    socket.waitForBytesWritten(kAnswerWaitMs);
    while (socket.bytesAvailable() < kAccepted.size() && socket.waitForReadyRead(kAnswerWaitMs)) {
    }
    return socket.readAll().startsWith(kAccepted) ? Role::HandedOver : Role::Unreachable;
}

void SingleInstance::serve() {
    // A socket left by a copy that ended without closing it.
    QLocalServer::removeServer(socketPath_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(socketPath_)) {
        return;  // later starts find no copy to hand over to, and say so
    }
    QObject::connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket,
                             &QLocalSocket::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                QDataStream in(socket);
                in.startTransaction();
                QStringList request;
                in >> request;
                if (!in.commitTransaction()) {
                    return;  // the rest is still on its way
                }
                socket->write(kAccepted);
                socket->flush();
                if (onRequest) {
                    onRequest(request);
                }
            });
        }
    });
}

}  // namespace kavrun

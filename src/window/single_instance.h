#pragma once

// One running copy of the program per database. The first start holds a lock
// named after the database and listens on a local socket beside it; a later
// start on the same database hands its request (show the window, or look at a
// file) to the running copy and ends. The store stays safe for two processes
// all the same; this keeps the user from meeting two windows on one database.
//
// Lock and socket live in a folder that only this user can enter, and a
// later start talks only to a copy run by the same user: a request names the
// user's files, and nobody else may receive it or answer for the program.

#include <QObject>
#include <QSocketNotifier>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace kavrun {

class SingleInstance : public QObject {
  public:
    // `folder` holds the lock and the socket; it must be a private folder
    // (see IsPrivateFolder), else this copy runs alone.
    SingleInstance(const std::filesystem::path& databasePath, const QString& folder);
    ~SingleInstance() override;

    enum class Role {
        Running,      // this copy runs; requests of later starts arrive at onRequest
        HandedOver,   // a running copy took the request; this copy ends
        Unreachable,  // a copy runs but did not answer; this copy ends
        Alone         // no safe way to meet another copy: this copy runs and serves nobody
    };
    // A request is a list of words: {"show"} or {"open", path}.
    Role claim(const QStringList& request);

    std::function<void(const QStringList& request)> onRequest;

    // Where lock and socket live: the desktop's runtime folder when it is
    // private, else a private folder of the program's own in the temporary
    // folder (made when missing). Empty when neither is private.
    static QString RuntimeFolder();
    // The same choice, from the desktop's runtime folder as named (empty when
    // not set) and the temporary folder.
    static QString PrivateFolderFor(const QString& runtimeFolder, const QString& temporaryFolder);
    // A folder of this user's, itself and not a symbolic link, that nobody
    // else may read, write or enter.
    static bool IsPrivateFolder(const QString& folder);

    // The lock's and the socket's file names for a database (the same for
    // every spelling of its path).
    static QString LockName(const std::filesystem::path& databasePath);
    static QString SocketName(const std::filesystem::path& databasePath);

  private:
    struct Connection {
        std::unique_ptr<QSocketNotifier> notifier;
        std::string received;
    };
    Role handOver(const QStringList& request);
    void serve();
    void accept();
    void read(int socket);
    void drop(int socket);

    QString folder_;
    std::string lockPath_;
    std::string socketPath_;
    int lock_ = -1;  // the lock file, held while this copy runs
    int listening_ = -1;
    std::unique_ptr<QSocketNotifier> listener_;
    std::map<int, Connection> connections_;
};

}  // namespace kavrun

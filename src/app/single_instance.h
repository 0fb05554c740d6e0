#pragma once

// One running copy of the program per database. The first start holds a lock
// named after the database and listens on a local socket beside it; a later
// start on the same database hands its request (show the window, or look at a
// file) to the running copy and ends. The store stays safe for two processes
// all the same; this keeps the user from meeting two windows on one database.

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
    // `folder` holds the lock and the socket (the user's runtime folder).
    SingleInstance(const std::filesystem::path& databasePath, const QString& folder);
    ~SingleInstance() override;

    enum class Role {
        Running,     // this copy runs; requests of later starts arrive at onRequest
        HandedOver,  // a running copy took the request; this copy ends
        Unreachable  // a copy runs but did not answer; this copy ends
    };
    // A request is a list of words: {"show"} or {"open", path}.
    Role claim(const QStringList& request);

    std::function<void(const QStringList& request)> onRequest;

    // The runtime folder of the desktop session, where lock and socket live.
    static QString RuntimeFolder();

  private:
    struct Connection {
        std::unique_ptr<QSocketNotifier> notifier;
        std::string received;
    };
    void serve();
    void accept();
    void read(int socket);
    void drop(int socket);

    std::string lockPath_;
    std::string socketPath_;
    int lock_ = -1;  // the lock file, held while this copy runs
    int listening_ = -1;
    std::unique_ptr<QSocketNotifier> listener_;
    std::map<int, Connection> connections_;
};

}  // namespace kavrun

#pragma once

// A small HTTP server for tests, on 127.0.0.1 in a thread of its own: it
// records each raw request and answers with canned bytes.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavrun::testing {

class HttpTestServer {
  public:
    struct Reply {
        // Sent one after another, with `pauseMs` between them.
        std::vector<std::string> pieces;
        int pauseMs = 0;
        // Keeps the connection open without a word until the server stops.
        bool neverAnswer = false;
    };

    // Listens on the given port of 127.0.0.1, or on a free one for 0.
    explicit HttpTestServer(int port = 0);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    void setReply(Reply reply);
    std::vector<std::string> requests() const;

    // A complete response with the given status line and body.
    static std::string Response(const std::string& body, const std::string& status = "200 OK");

  private:
    void serve();
    void answer(int connection);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    Reply reply_;
    std::vector<std::string> requests_;
    std::vector<std::thread> workers_;
    std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens.
int UnusedPort();

}  // namespace kavrun::testing

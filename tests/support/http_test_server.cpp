/*
 * A loopback HTTP server for tests that records each raw request and answers with whatever reply
 * is set at the moment the request is read. The constructor binds the listening socket and starts
 * one accept thread running serve(), which hands each connection to a worker thread running
 * answer(). The reply and the request list are shared with the test's thread under `mutex_`;
 * `stopping_` is the only signal to stop, and every loop polls in 50 ms steps so that it sees it.
 * The destructor sets it, joins the accept thread (which joins the workers), and only then closes
 * the listener.
 */
#include "support/http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace kavrun::testing {

namespace {

// `port` 0 picks a free port; the port listened on is written back.
int ListenOnLoopback(int& port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(socket, 16);
    socklen_t length = sizeof(address);
    // With port 0 the kernel picks the port at bind, so it is read back from the socket to learn
    // which one it is.
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return socket;
}

bool WaitReadable(int socket, int milliseconds) {
    pollfd watched{socket, POLLIN, 0};
    return poll(&watched, 1, milliseconds) > 0;
}

}  // namespace

HttpTestServer::HttpTestServer(int port) : port_(port) {
    listener_ = ListenOnLoopback(port_);
    // Until setReply is called, every request gets an empty 200 response.
    reply_.pieces = {Response("")};
    // Started last, so the listener and reply already exist when serve() first uses them.
    thread_ = std::thread([this] { serve(); });
}

HttpTestServer::~HttpTestServer() {
    stopping_ = true;
    thread_.join();
    // Closed only after the join, because serve() polls and accepts on this socket until it stops.
    close(listener_);
}

void HttpTestServer::setReply(Reply reply) {
    const std::lock_guard<std::mutex> lock(mutex_);
    reply_ = std::move(reply);
}

std::vector<std::string> HttpTestServer::requests() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::string HttpTestServer::Response(const std::string& body, const std::string& status) {
    return "HTTP/1.1 " + status +
           "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

void HttpTestServer::serve() {
    while (!stopping_) {
        // The short poll, rather than a blocking accept, lets the loop notice `stopping_` within
        // about 50 ms.
        if (!WaitReadable(listener_, 50)) {
            continue;
        }
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection >= 0) {
            // Each connection has a thread, so a nested request is served too.
            workers_.emplace_back([this, connection] {
                answer(connection);
                close(connection);
            });
        }
    }
    // Workers are joined only here, after stopping; each of their loops also checks `stopping_`,
    // so none waits out its full deadline.
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void HttpTestServer::answer(int connection) {
    std::string request;
    char buffer[4096];
    // Stays npos until the blank line ending the headers arrives; from then on it is the whole
    // request's length.
    std::size_t expected = std::string::npos;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Reading stops at the expected length, when the client closes, at stop, or after 10 s,
    // whichever comes first.
    while (!stopping_ && std::chrono::steady_clock::now() < deadline &&
           (expected == std::string::npos || request.size() < expected)) {
        if (!WaitReadable(connection, 50)) {
            continue;
        }
        const ssize_t got = recv(connection, buffer, sizeof(buffer), 0);
        if (got <= 0) {
            break;
        }
        request.append(buffer, static_cast<std::size_t>(got));
        // For example, headers ending at offset 100 with "Content-Length: 5" give 100 + 4 + 5 =
        // 109 expected bytes.
        const std::size_t end = request.find("\r\n\r\n");
        if (end != std::string::npos && expected == std::string::npos) {
            std::size_t length = 0;
            const std::size_t field = request.find("Content-Length: ");
            if (field != std::string::npos && field < end) {
                // 16 is the length of "Content-Length: "; only that exact spelling is matched, and
                // any other leaves a body length of 0.
                length = std::strtoul(request.c_str() + field + 16, nullptr, 10);
            }
            expected = end + 4 + length;
        }
    }
    Reply reply;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
        // A copy taken under the lock, so a setReply during the send does not change an answer
        // already under way.
        reply = reply_;
    }
    if (reply.neverAnswer) {
        while (!stopping_) {
            WaitReadable(connection, 50);
            // A return of 0 means the client closed its end; MSG_DONTWAIT keeps the loop from
            // blocking when nothing has come.
            if (recv(connection, buffer, sizeof(buffer), MSG_DONTWAIT) == 0) {
                break;  // the client gave up
            }
        }
        return;
    }
    for (std::size_t i = 0; i < reply.pieces.size() && !stopping_; ++i) {
        // The pause comes only between pieces, never before the first.
        if (i > 0 && reply.pauseMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.pauseMs));
        }
        const std::string& piece = reply.pieces[i];
        std::size_t sent = 0;
        while (sent < piece.size()) {
            const ssize_t now =
                send(connection, piece.data() + sent, piece.size() - sent, MSG_NOSIGNAL);
            // MSG_NOSIGNAL turns a send to a closed peer into an error return rather than SIGPIPE;
            // the worker then stops sending.
            if (now <= 0) {
                return;
            }
            sent += static_cast<std::size_t>(now);
        }
    }
}

int UnusedPort() {
    int port = 0;
    const int socket = ListenOnLoopback(port);
    // Closing the socket leaves a port that was free a moment ago with nothing listening on it.
    close(socket);
    return port;
}

}  // namespace kavrun::testing

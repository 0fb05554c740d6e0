#pragma once

// The HTTP client's operations, one session per request: open, connect, open
// the request, time-outs, send, read in pieces, raw headers, close.

#include <cstddef>
#include <memory>
#include <optional>

#include "platform/seams.h"

namespace kavrun {

// How a request ended, known once a read has returned 0.
struct HttpOutcome {
    enum class End {
        Whole,         // the response arrived complete (whatever its status)
        NoConnection,  // refused, unreachable, or a host that cannot be resolved
        TimedOut,      // the connection or the peer stayed silent too long
        Cut,           // the body ended before its announced end
        Failed,        // anything else, including a request never sent
    };
    End end = End::Failed;
    // The response's status code; 0 when no status line arrived.
    int status = 0;
};

class HttpSession {
  public:
    virtual ~HttpSession() = default;
    // A proxy list "http=" + proxy, or a direct connection.
    virtual bool openRoot(const Text& agent, const std::optional<Text>& proxyList) = 0;
    // Port 0 stands for the default HTTP port.
    virtual bool connect(const Text& host, int port) = 0;
    // The path goes on the request line exactly as given.
    virtual bool openRequest(const Text& method, const Text& path, const Text& version) = 0;
    virtual void setTimeouts(int connectMs, int receiveMs, int sendMs) = 0;
    // Header lines each ended by CR LF; the body only when not empty.
    virtual bool send(const Text& headers, const Text& body) = 0;
    // Up to `size` bytes of the body; 0 at its end or on a failure.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
    // The response's status and header lines joined by CR LF, cut to fit.
    virtual Text rawHeaders(std::size_t bufferSize) = 0;
    // How the request ended; meaningful after a read returned 0.
    virtual HttpOutcome outcome() const = 0;
    // Closes every handle that was opened; safe to call more than once.
    virtual void close() = 0;
};

class HttpClient {
  public:
    virtual ~HttpClient() = default;
    virtual std::unique_ptr<HttpSession> newSession() = 0;
};

// libcurl's multi interface: a read drives the transfer with short polls and
// dispatches the GUI's pending events between them, so the window stays live.
class CurlHttpClient : public HttpClient {
  public:
    explicit CurlHttpClient(EventPump& events);
    ~CurlHttpClient() override;
    std::unique_ptr<HttpSession> newSession() override;

  private:
    EventPump& events_;
};

}  // namespace kavrun

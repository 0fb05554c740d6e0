/*
 * Runs an HTTP session on libcurl's multi interface so a request proceeds on the GUI thread
 * without blocking it. The calls go openRoot, connect, openRequest, optionally setTimeouts, then
 * send, which queues the easy handle on the multi handle. read then drives the transfer in short
 * polls, dispatching window events between them, and hands out body bytes that the write callback
 * buffered. The header callback keeps the last response's lines and status for rawHeaders and
 * outcome, and close frees the handles and header list, also on destruction.
 */
#include "platform/curl_library.h"

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/http_client.h"

namespace kavrun {

namespace {

constexpr int kPollMilliseconds = 10;
constexpr char kProxyListPrefix[] = "http=";

using SteadyClock = std::chrono::steady_clock;

// Sorts the library's final result into the ends the caller tells apart; any code not listed
// counts as a plain failure.
HttpOutcome::End EndOf(CURLcode result) {
    switch (result) {
        case CURLE_OK:
            return HttpOutcome::End::Whole;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return HttpOutcome::End::NoConnection;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpOutcome::End::TimedOut;
        case CURLE_PARTIAL_FILE:  // fewer bytes than announced, or an unfinished chunked body
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
            return HttpOutcome::End::Cut;
        default:
            return HttpOutcome::End::Failed;
    }
}

class CurlSession : public HttpSession {
  public:
    explicit CurlSession(EventPump& events) : events_(events), curl_(CurlLibrary::Get()) {}
    ~CurlSession() override { close(); }

    bool openRoot(const Text& agent, const std::optional<Text>& proxyList) override {
        if (curl_ == nullptr) {
            return false;  // the library could not be loaded
        }
        multi_ = curl_->multi_init();
        easy_ = curl_->easy_init();
        if (multi_ == nullptr || easy_ == nullptr) {
            close();
            return false;
        }
        // Keeps the library from using signals for its own timeouts.
        curl_->easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_->easy_setopt(easy_, CURLOPT_USERAGENT, agent.c_str());
        curl_->easy_setopt(easy_, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
        curl_->easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http");
        curl_->easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlSession::onBody);
        curl_->easy_setopt(easy_, CURLOPT_WRITEDATA, this);
        curl_->easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlSession::onHeader);
        curl_->easy_setopt(easy_, CURLOPT_HEADERDATA, this);
        if (proxyList) {
            Text proxy = *proxyList;
            // A list such as "http=host:port" loses its prefix, giving "host:port"; a list without
            // the prefix is passed as it stands.
            if (proxy.rfind(kProxyListPrefix, 0) == 0) {
                proxy.erase(0, sizeof(kProxyListPrefix) - 1);
            }
            curl_->easy_setopt(easy_, CURLOPT_PROXY, proxy.c_str());
        } else {
            curl_->easy_setopt(easy_, CURLOPT_PROXY, "");  // direct, whatever the environment says
        }
        return true;
    }

    bool connect(const Text& host, int port) override {
        if (easy_ == nullptr || host.empty()) {
            return false;
        }
        host_ = host;
        port_ = port;
        return true;
    }

    bool openRequest(const Text& method, const Text& path, const Text&) override {
        if (host_.empty()) {
            return false;
        }
        // The URL names only the host; the path is set below as the request target, so it is sent
        // exactly as given.
        const std::string url = "http://" + host_ + "/";
        if (curl_->easy_setopt(easy_, CURLOPT_URL, url.c_str()) != CURLE_OK) {
            return false;
        }
        // A port outside 1 to 65535, 0 included, is not set, so the default http port applies.
        if (port_ > 0 && port_ <= 65535) {
            curl_->easy_setopt(easy_, CURLOPT_PORT, static_cast<long>(port_));
        }
        curl_->easy_setopt(easy_, CURLOPT_REQUEST_TARGET, path.c_str());
        method_ = method;
        return true;
    }

    // Only the connect limit goes to the library; the receive and send limits feed read's own
    // quiet-time check.
    void setTimeouts(int connectMs, int receiveMs, int sendMs) override {
        curl_->easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectMs));
        receiveTimeout_ = std::chrono::milliseconds(receiveMs);
        sendTimeout_ = std::chrono::milliseconds(sendMs);
    }

    bool send(const Text& headers, const Text& body) override {
        if (easy_ == nullptr || host_.empty()) {
            return false;
        }
        // Splits the caller's CRLF-separated block into one list entry per line and skips empty
        // lines: "A: 1\r\n\r\nB: 2" gives "A: 1" and "B: 2".
        std::size_t start = 0;
        while (start < headers.size()) {
            std::size_t end = headers.find("\r\n", start);
            if (end == Text::npos) {
                end = headers.size();
            }
            if (end > start) {
                headerList_ =
                    curl_->slist_append(headerList_, headers.substr(start, end - start).c_str());
            }
            start = end + 2;
        }
        // No header beyond the caller's: an empty POST body goes without the
        // content headers the library would add.
        headerList_ = curl_->slist_append(headerList_, "Expect:");
        if (method_ != "GET" && body.empty()) {
            headerList_ = curl_->slist_append(headerList_, "Content-Type:");
            headerList_ = curl_->slist_append(headerList_, "Content-Length:");
        }
        curl_->easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
        if (method_ == "GET") {
            curl_->easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
        } else {
            // Kept in the session because the library reads the body from this pointer, without
            // copying it, until the transfer ends.
            body_ = body;
            curl_->easy_setopt(easy_, CURLOPT_POST, 1L);
            curl_->easy_setopt(easy_, CURLOPT_POSTFIELDS, body_.data());
            curl_->easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                               static_cast<curl_off_t>(body_.size()));
            curl_->easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method_.c_str());
        }
        if (curl_->multi_add_handle(multi_, easy_) != CURLM_OK) {
            return false;
        }
        added_ = true;
        lastProgress_ = SteadyClock::now();
        return true;
    }

    std::size_t read(char* buffer, std::size_t size) override {
        if (!added_) {
            return 0;
        }
        // Loops until body bytes are buffered or the transfer is finished, so with a non-zero size
        // a return of 0 means the body has ended.
        while (pending_.size() - pendingStart_ == 0 && !finished_) {
            drive();
            if (pending_.size() - pendingStart_ > 0 || finished_) {
                break;
            }
            const auto quiet = SteadyClock::now() - lastProgress_;
            // Before the first header or body byte arrives, the longer limit applies, since the
            // wait then covers sending too: with 5000 and 18000 ms it is 18000 ms.
            if (quiet >
                (receivedAny_ ? receiveTimeout_ : std::max(receiveTimeout_, sendTimeout_))) {
                finished_ = true;  // the peer went quiet for too long
                quietTooLong_ = true;
                break;
            }
            // Window events run nested in the read, so the GUI stays live during the wait.
            events_.dispatchPending();
        }
        const std::size_t available = pending_.size() - pendingStart_;
        // Hands out at most `size` bytes and keeps the rest for the next call; once all are handed
        // out the buffer is emptied rather than left to grow.
        const std::size_t taken = std::min(available, size);
        pending_.copy(buffer, taken, pendingStart_);
        pendingStart_ += taken;
        if (pendingStart_ == pending_.size()) {
            pending_.clear();
            pendingStart_ = 0;
        }
        return taken;
    }

    Text rawHeaders(std::size_t bufferSize) override {
        Text lines;
        for (const Text& line : headerLines_) {
            lines += line;
        }
        // One byte is held back as a C buffer's terminator would be: a size of 100 gives at most
        // 99 characters, and 0 gives none.
        return bufferSize == 0 ? Text() : lines.substr(0, bufferSize - 1);
    }

    HttpOutcome outcome() const override {
        HttpOutcome outcome;
        outcome.status = status_;
        if (quietTooLong_) {
            outcome.end = HttpOutcome::End::TimedOut;
        } else if (result_) {
            outcome.end = EndOf(*result_);
        }
        return outcome;
    }

    void close() override {
        // The easy handle leaves the multi handle before either is freed; each handle is set to
        // null once freed.
        if (multi_ != nullptr && easy_ != nullptr && added_) {
            curl_->multi_remove_handle(multi_, easy_);
        }
        added_ = false;
        if (easy_ != nullptr) {
            curl_->easy_cleanup(easy_);
            easy_ = nullptr;
        }
        if (multi_ != nullptr) {
            curl_->multi_cleanup(multi_);
            multi_ = nullptr;
        }
        curl_->slist_free_all(headerList_);
        headerList_ = nullptr;
    }

  private:
    // One transfer step: lets the library do the work that is ready, marks the transfer finished
    // on a multi error, a done message or nothing running, and, when nothing is buffered, waits up
    // to 10 ms for activity.
    void drive() {
        int running = 0;
        if (curl_->multi_perform(multi_, &running) != CURLM_OK) {
            finished_ = true;
            return;
        }
        int queued = 0;
        while (CURLMsg* message = curl_->multi_info_read(multi_, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                finished_ = true;
                result_ = message->data.result;
            }
        }
        if (running == 0) {
            finished_ = true;
        }
        if (!finished_ && pending_.size() == pendingStart_) {
            curl_->multi_poll(multi_, nullptr, 0, kPollMilliseconds, nullptr);
        }
    }

    // Takes every chunk whole; returning a smaller count would make the library abort the
    // transfer.
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self) {
        auto* session = static_cast<CurlSession*>(self);
        session->pending_.append(data, size * count);
        session->receivedAny_ = true;
        session->lastProgress_ = SteadyClock::now();
        return size * count;
    }

    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self) {
        auto* session = static_cast<CurlSession*>(self);
        const std::string line(data, size * count);
        // A status line starts a new response, as after an interim or redirect response, so only
        // the last response's lines are kept; "HTTP/1.1 200 OK" gives 200, and a line without a
        // space gives 0.
        if (line.rfind("HTTP/", 0) == 0) {
            session->headerLines_.clear();  // a new response starts
            const std::size_t blank = line.find(' ');
            session->status_ = blank == std::string::npos ? 0 : std::atoi(line.c_str() + blank + 1);
        }
        session->headerLines_.push_back(line);
        session->receivedAny_ = true;
        session->lastProgress_ = SteadyClock::now();
        return size * count;
    }

    EventPump& events_;
    CURLM* multi_ = nullptr;
    CURL* easy_ = nullptr;
    const CurlLibrary* curl_;
    curl_slist* headerList_ = nullptr;
    Text host_;
    int port_ = 0;
    Text method_;
    Text body_;
    bool added_ = false;
    bool finished_ = false;
    bool receivedAny_ = false;
    bool quietTooLong_ = false;
    std::optional<CURLcode> result_;  // set when the library reports the transfer done
    int status_ = 0;
    // Body bytes received but not yet read; those before pendingStart_ were already handed out.
    std::string pending_;
    std::size_t pendingStart_ = 0;
    std::vector<Text> headerLines_;
    std::chrono::milliseconds receiveTimeout_{18000};
    std::chrono::milliseconds sendTimeout_{18000};
    SteadyClock::time_point lastProgress_ = SteadyClock::now();
};

}  // namespace

CurlHttpClient::CurlHttpClient(EventPump& events) : events_(events) {}

CurlHttpClient::~CurlHttpClient() = default;

std::unique_ptr<HttpSession> CurlHttpClient::newSession() {
    return std::make_unique<CurlSession>(events_);
}

}  // namespace kavrun

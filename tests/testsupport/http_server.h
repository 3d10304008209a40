#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace reelvane::testutil {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method;
    std::string target; // path and query as sent
    HeaderList headers; // in the order and spelling received
    std::string body;
    std::size_t connection = 0; // which accepted connection carried it, from 1
    std::chrono::steady_clock::time_point receivedAt;

    // The first value of `name` (compared without case), or empty.
    std::string header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
};

// What to answer, and how. The defaults answer 200 at once with the body and its length.
struct HttpReply {
    int status = 200;
    HeaderList headers;
    std::string body;

    // Body sources in place of `body`: a file read in pieces, or a generator called until it
    // returns an empty piece. Neither is held in memory as a whole.
    std::filesystem::path bodyFile;
    std::function<std::string()> bodyGenerator;

    // The Content-Length sent; by default the true length (a generator without one is sent
    // chunked). A larger value with a shorter body makes a truncated answer.
    std::optional<std::uint64_t> contentLength;

    std::chrono::milliseconds delay{0};      // before the status line
    std::chrono::milliseconds pieceDelay{0}; // between pieces of the body
    std::size_t pieceBytes = 64 * 1024;

    // Stop after this many body bytes (the status line and headers are sent): stall keeps the
    // connection open and silent until the client or the server closes it; close ends it.
    std::optional<std::uint64_t> stallAfterBytes;
    std::optional<std::uint64_t> closeAfterBytes;

    bool stall = false;       // never answer at all
    bool closeAtOnce = false; // close the connection without an answer
    bool keepAlive = true;    // false: "Connection: close" and close after the answer

    static HttpReply text(int status, std::string body, std::string contentType = "text/plain");
    static HttpReply json(int status, std::string body);
    static HttpReply redirect(int status, std::string location);
};

using HttpHandler = std::function<HttpReply(const HttpRequest&)>;

// An HTTP/1.1 server on 127.0.0.1 at a port chosen by the system, serving on a thread of its own
// until destroyed. The handler runs on that thread, one request at a time; a slow answer should
// use `delay` rather than sleep, so that other connections are still served.
class HttpServer {
public:
    explicit HttpServer(HttpHandler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    std::uint16_t port() const;
    // "http://127.0.0.1:<port>" followed by `path`.
    std::string url(std::string_view path = "") const;

    // Every request received so far, in order of arrival.
    std::vector<HttpRequest> requests() const;
    std::size_t requestCount() const;
    std::size_t connectionCount() const;
    // Connections currently open (closed ones are counted once the server has seen the close).
    std::size_t openConnections() const;

    // Waits until `count` requests have arrived or `timeout` passes; true when they have.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

    void setHandler(HttpHandler handler);

    // Closes every connection and stops serving; the destructor does it too.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace reelvane::testutil

#pragma once

#include "api/middleware/request_log.h"
#include "support/error.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace reelvane::api {

class Router;

struct ServerOptions {
    std::string address = "127.0.0.1";
    int port = 0; // 0: the system picks a free port (see HttpServer::port)
    std::size_t ioThreads = 2;
    std::size_t maxHandlerThreads = 256;
    // Handlers that wait on a gateway or the image host run on a pool of their own (queued
    // beyond it), so that slow remotes never take the threads of the other routes.
    std::size_t maxRemoteThreads = 32;
    std::size_t maxBodyBytes = 32 * 1024 * 1024;
    std::size_t maxHeaderBytes = 64 * 1024;
    std::chrono::milliseconds shutdownLimit{5000};
    // At this number of connections, a new one closes the connection that has waited longest
    // for a request head, else the one idle longest between requests, and takes its place; when
    // every one has a request in progress (or is a WebSocket), the new one is closed at once.
    std::size_t maxConnections = 1024;
    // A new connection must send the whole head of its request within headerLimit, and so must
    // a kept-alive one once its next request starts; a body that makes no progress for
    // bodyStallLimit and a connection idle between requests for idleLimit are closed.
    std::chrono::milliseconds headerLimit{10000};
    std::chrono::milliseconds bodyStallLimit{30000};
    std::chrono::milliseconds idleLimit{60000};
    // Request bodies held at once, across all connections; beyond it, 503.
    std::size_t maxBodyBytesInFlight = 256 * 1024 * 1024;
    // Only connections opened by processes of the program's own user are served. Off only for
    // in-process tests that cannot look sockets up.
    bool onlyOwnUser = true;
    std::chrono::milliseconds webSocketWriteLimit{10000};
    // A WebSocket client that sends nothing is pinged at half this time and closed at its end.
    std::chrono::milliseconds webSocketIdleLimit{60000};
    std::size_t webSocketQueueLimit = 1024; // frames waiting for one client
    middleware::AccessLogSink accessLog;    // default: standard output
};

// The local API's HTTP/1.1 server. Connections are served asynchronously on a few I/O threads;
// route handlers run on a separate pool of threads, so a handler that blocks for minutes never
// holds up other connections. Answers to quick routes (/healthz, static files, rejections) are
// written straight from the I/O threads.
class HttpServer {
public:
    HttpServer(std::shared_ptr<const Router> router, ServerOptions options);
    // Stops (if still running) and waits for the handlers that are still running.
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds, logs "HTTP 服务已启动" with the configured port and starts serving in the
    // background. When the address cannot be bound, logs only "HTTP 服务错误" and returns the
    // error.
    Status Start();

    // The bound port (useful when the options asked for port 0); 0 before a successful Start.
    std::uint16_t port() const;

    // Stops accepting, closes idle connections, waits up to `shutdownLimit` for the requests in
    // progress, then cancels their tokens and closes every connection (WebSockets included).
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace reelvane::api

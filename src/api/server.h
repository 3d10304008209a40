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
    std::size_t maxBodyBytes = 32 * 1024 * 1024;
    std::size_t maxHeaderBytes = 64 * 1024;
    std::chrono::milliseconds shutdownLimit{5000};
    std::chrono::milliseconds webSocketWriteLimit{10000};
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

    // Logs "HTTP 服务已启动" with the configured port, then binds and starts serving in the
    // background. When the address cannot be bound, logs "HTTP 服务错误" and returns the error.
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

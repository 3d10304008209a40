/*
 * Accepts TCP connections on one acceptor and spreads them over several I/O contexts, each run by
 * a single thread, where they become HTTP sessions. Start builds the contexts, binds, creates the
 * two handler pools and only then launches the threads; the accept loop re-arms itself from its
 * own completion handler. Stop ends this in stages, first gently and then by force, and the
 * destructor drains what the handlers leave behind. The sessions share a reference-counted Core,
 * while the pools and the router stay owned here and are reached through raw pointers in it.
 */
#include "api/server.h"

#include "api/router.h"
#include "api/server/core.h"
#include "api/server/http_session.h"
#include "api/server/peer_owner.h"
#include "support/logger.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <fmt/format.h>

#include <atomic>
#include <optional>
#include <thread>

#include <unistd.h>

namespace reelvane::api {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;
using server::Core;

// Accept and shutdown callbacks hold a raw pointer or reference to this object, so it must outlive
// the I/O threads; Stop joins them before the destructor goes on.
struct HttpServer::Impl {
    std::shared_ptr<const Router> router;
    std::shared_ptr<Core> core = std::make_shared<Core>();
    std::unique_ptr<server::WorkerPool> pool;
    std::unique_ptr<server::WorkerPool> remotePool;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::optional<asio::steady_timer> acceptRetry;
    // Keep run() from returning while a context has no connection to serve.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    std::vector<std::thread> threads;
    // Threads still inside run(); Stop polls it to learn whether they ended by themselves.
    std::atomic<std::size_t> running{0};
    std::size_t nextContext = 0;
    std::uint16_t port = 0;
    bool started = false;
    bool stopped = false;

    // Whether a connection just accepted is served at all.
    bool admit(tcp::socket& socket);

    // One accept is outstanding at a time. The new socket is bound to the next context in turn
    // (with two contexts: 0, 1, 0, ...), but the completion runs on the acceptor's own context, so
    // nextContext needs no lock.
    void doAccept() {
        auto& context = *core->contexts[nextContext++ % core->contexts.size()];
        acceptor->async_accept(context, [this](error_code ec, tcp::socket socket) {
            // The is_open check catches an accept that had already completed when Stop closed the
            // acceptor.
            if (ec == asio::error::operation_aborted || !acceptor->is_open())
                return;
            if (ec) {
                // Happens when the process runs out of descriptors: try again shortly rather
                // than spinning.
                acceptRetry->expires_after(std::chrono::milliseconds(50));
                acceptRetry->async_wait([this](error_code ec) {
                    if (!ec && acceptor->is_open())
                        doAccept();
                });
                return;
            }
            if (admit(socket)) {
                error_code ignored;
                socket.set_option(tcp::no_delay(true), ignored);
                // The slot raises openConnections here, on the accepting thread, before the next
                // admit reads the count.
                server::startHttpSession(core, std::move(socket),
                                         server::ConnectionSlot(core->openConnections));
            } else {
                error_code ignored;
                socket.close(ignored);
            }
            doAccept();
        });
    }
};

bool HttpServer::Impl::admit(tcp::socket& socket) {
    if (core->options.onlyOwnUser) {
        // Another account on this machine must not drive the API (it could point the folders at
        // anything and read it back), nor push our own connections out.
        const auto owner = server::peerOwner(socket.native_handle());
        if (!owner) {
            log::warn("无法确认连接的用户，已拒绝", {{"error", owner.error().text}});
            return false;
        }
        if (*owner != ::geteuid()) {
            log::warn("拒绝其他用户的连接", {{"uid", std::int64_t(*owner)}});
            return false;
        }
    }
    if (core->openConnections.load(std::memory_order_relaxed) < core->options.maxConnections)
        return true;
    // Full: a connection that sends nothing useful makes room, so clients holding half-sent
    // heads cannot lock out the user's own page. Its slot frees once its close has run.
    auto victim = core->evictOne();
    if (!victim)
        return false;
    // This only posts the close to the victim's own thread, so the count can pass the limit
    // briefly: with 1024 of 1024 open, the newcomer makes 1025 until the victim is gone.
    victim->shutdown(true);
    return true;
}

HttpServer::HttpServer(std::shared_ptr<const Router> router, ServerOptions options)
    : impl_(std::make_unique<Impl>()) {
    impl_->router = std::move(router);
    impl_->core->router = impl_->router.get();
    impl_->core->options = std::move(options);
    impl_->core->accessLog =
        std::make_unique<middleware::AccessLogQueue>(impl_->core->options.accessLog);
}

// Stop comes first because joining the pools waits for handlers, and those end sooner once their
// tokens are stopped. The pools may be null when Start never succeeded.
HttpServer::~HttpServer() {
    Stop();
    if (impl_->pool)
        impl_->pool->join();
    if (impl_->remotePool)
        impl_->remotePool->join();
    // Answers posted by handlers after the I/O threads ended: run them now against their closed
    // sockets, so that no queued work keeps a connection (and with it the contexts) alive.
    for (auto& context : impl_->core->contexts) {
        // A stopped context would return from poll at once without running anything; restart
        // clears that state. The I/O threads are joined by now, so this thread runs the handlers
        // alone.
        context->restart();
        context->poll();
    }
    impl_->core->pool = nullptr;
    impl_->core->remotePool = nullptr;
    impl_->core->accessLog->stop();
}

Status HttpServer::Start() {
    auto& core = *impl_->core;
    const auto& options = core.options;
    log::info("HTTP 服务已启动", {{"port", options.port}});
    if (impl_->started)
        return fail("server already started");
    if (options.port < 0 || options.port > 65535) {
        const std::string text =
            fmt::format("listen tcp {}:{}: invalid port", options.address, options.port);
        log::error("HTTP 服务错误", {{"error", text}});
        return fail(text);
    }

    // An ioThreads of 0 still gives one context, which the acceptor needs. The hint 1 says that a
    // single thread runs each context; other threads may still post to it.
    for (std::size_t i = 0; i < std::max<std::size_t>(options.ioThreads, 1); ++i)
        core.contexts.push_back(std::make_unique<asio::io_context>(1));

    // Each step runs only while ec is clear, so the message below reports the first failure.
    error_code ec;
    const auto address = asio::ip::make_address(options.address, ec);
    auto acceptor = std::make_unique<tcp::acceptor>(*core.contexts[0]);
    if (!ec)
        acceptor->open(address.is_v6() ? tcp::v6() : tcp::v4(), ec);
    if (!ec)
        acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec)
        acceptor->bind(tcp::endpoint(address, static_cast<std::uint16_t>(options.port)), ec);
    if (!ec)
        acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        const std::string text =
            fmt::format("listen tcp {}:{}: {}", options.address, options.port, ec.message());
        log::error("HTTP 服务错误", {{"error", text}});
        return fail(text);
    }
    // Read back from the socket, since a requested port of 0 is replaced by the one the system
    // picked.
    impl_->port = acceptor->local_endpoint().port();
    impl_->acceptor = std::move(acceptor);
    impl_->acceptRetry.emplace(*core.contexts[0]);
    impl_->pool = std::make_unique<server::WorkerPool>(2, options.maxHandlerThreads,
                                                       std::chrono::seconds(30));
    // Set before any I/O thread exists, so sessions can read the pointer without a lock.
    core.pool = impl_->pool.get();
    impl_->remotePool =
        std::make_unique<server::WorkerPool>(0, options.maxRemoteThreads, std::chrono::seconds(30));
    core.remotePool = impl_->remotePool.get();
    impl_->started = true;

    // The guard must come before run(), which would otherwise return at once for lack of work.
    // Counting before the thread starts keeps Stop from seeing zero too early.
    for (auto& context : core.contexts) {
        impl_->guards.push_back(asio::make_work_guard(*context));
        impl_->running.fetch_add(1);
        impl_->threads.emplace_back([this, context = context.get()] {
            context->run();
            impl_->running.fetch_sub(1);
        });
    }
    asio::post(*core.contexts[0], [impl = impl_.get()] { impl->doAccept(); });
    return {};
}

std::uint16_t HttpServer::port() const {
    return impl_->port;
}

void HttpServer::Stop() {
    Impl& impl = *impl_;
    if (!impl.started || impl.stopped)
        return;
    impl.stopped = true;
    auto& core = *impl.core;
    // Set before the connections are listed: a session that starts too late to be listed sees the
    // flag when it begins waiting for a request and closes itself.
    core.stopping.store(true);
    // The acceptor and its retry timer are used on the first context's thread, so they are closed
    // there too.
    asio::post(*core.contexts[0], [&impl] {
        error_code ignored;
        impl.acceptor->close(ignored);
        impl.acceptRetry->cancel();
    });
    for (auto& connection : core.connections())
        connection->shutdown(false);
    // The result is not needed: the forced stage follows whether the requests finished or the
    // limit passed.
    core.waitForRequests(std::chrono::steady_clock::now() + core.options.shutdownLimit);

    // Stops the tokens of handlers still running; the list is then taken afresh, as connections
    // may have come or gone during the wait.
    core.stop.request_stop();
    for (auto& connection : core.connections())
        connection->shutdown(true);
    impl.guards.clear();
    // With every socket closed the contexts run out of work on their own; stop them if some
    // connection still lingers.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (impl.running.load() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    for (auto& context : core.contexts)
        context->stop();
    // Joining means that Stop must not be called from one of these threads.
    for (auto& t : impl.threads)
        t.join();
    impl.threads.clear();
}

} // namespace reelvane::api

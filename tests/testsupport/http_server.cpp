/*
 * Runs a scriptable HTTP server for tests on one background thread. Each accepted socket becomes a
 * ServerConnection that loops through reading a request, recording it, asking the handler for an
 * HttpReply and writing that reply piece by piece, with the delays, stalls and early closes it
 * asks for. All socket work happens in callbacks on the io_context thread; the test thread reaches
 * the recorded requests, the counters and the handler under the mutex. Stopping is posted to the
 * server thread, so connections are closed where they are used.
 */
#include "testsupport/http_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

namespace reelvane::testutil {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// The sizes are compared first because std::equal reads as many characters from b as a has. The
// casts are needed since tolower is undefined for negative char values.
bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::string HttpRequest::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (equalsNoCase(k, name))
            return v;
    return {};
}

bool HttpRequest::hasHeader(std::string_view name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return equalsNoCase(h.first, name); });
}

HttpReply HttpReply::text(int status, std::string body, std::string contentType) {
    HttpReply r;
    r.status = status;
    r.body = std::move(body);
    r.headers.emplace_back("Content-Type", std::move(contentType));
    return r;
}

HttpReply HttpReply::json(int status, std::string body) {
    return text(status, std::move(body), "application/json");
}

HttpReply HttpReply::redirect(int status, std::string location) {
    HttpReply r;
    r.status = status;
    r.headers.emplace_back("Location", std::move(location));
    return r;
}

class ServerConnection;

// State shared by the acceptor, the connections and the public HttpServer. ioc is declared first
// because the acceptor is built from it, and members are destroyed in reverse order.
struct ServerCore {
    asio::io_context ioc;
    tcp::acceptor acceptor{ioc};
    std::thread thread;
    std::uint16_t port = 0;
    bool stopped = false; // test thread only

    // Shared with the test thread.
    mutable std::mutex mutex;
    // Mutable, like the mutex, so that the const waitForRequests can wait on it.
    mutable std::condition_variable arrived;
    HttpHandler handler;
    std::vector<HttpRequest> requests;
    std::size_t connections = 0;
    // Raised in doAccept and lowered once for each connection in ServerConnection::close.
    std::size_t open = 0;

    // Server thread only.
    std::vector<std::weak_ptr<ServerConnection>> live;

    void doAccept();
    void closeAll();
};

// Impl is private to HttpServer; the plain base gives ServerConnection a type it can name.
struct HttpServer::Impl : ServerCore {};

// One client connection. Its pending callbacks hold it through shared_from_this, while the
// server's list holds only weak pointers, so the object goes away when no operation is
// outstanding. Each step starts the next, so at most one read, write or timer wait is under way at
// a time.
class ServerConnection : public std::enable_shared_from_this<ServerConnection> {
public:
    ServerConnection(ServerCore& server, tcp::socket socket, std::size_t id)
        : server_(server), socket_(std::move(socket)), timer_(socket_.get_executor()), id_(id) {}

    void start() { doRead(); }

    // Can be reached more than once: closing the socket makes a pending operation finish with an
    // error, and its callback calls close again. The closed_ flag keeps open from being lowered
    // twice.
    void close() {
        if (closed_)
            return;
        closed_ = true;
        error_code ec;
        timer_.cancel();
        socket_.shutdown(tcp::socket::shutdown_both, ec);
        socket_.close(ec);
        std::lock_guard lock(server_.mutex);
        --server_.open;
    }

private:
    void doRead() {
        // A Beast parser handles a single message, so each request gets a new one. buffer_ is
        // kept, because it may already hold the start of the next request.
        parser_.emplace();
        // Lifts Beast's default limit on request bodies, so large uploads reach the handler.
        parser_->body_limit(boost::none);
        http::async_read(
            socket_, buffer_, *parser_,
            [self = shared_from_this()](error_code ec, std::size_t) { self->onRead(ec); });
    }

    // Happens when the client closes a kept-alive connection, or the server stops.
    void onRead(error_code ec) {
        if (ec)
            return close();
        const auto& req = parser_->get();
        HttpRequest r;
        r.method = std::string(req.method_string());
        r.target = std::string(req.target());
        for (const auto& field : req.base())
            r.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        r.body = req.body();
        r.connection = id_;
        r.receivedAt = std::chrono::steady_clock::now();
        clientKeepAlive_ = req.keep_alive();
        isHead_ = req.method() == http::verb::head;

        // The handler is copied under the lock and called without it. It may therefore call
        // requests() or setHandler() itself without deadlock, and replacing it does not disturb a
        // call in progress.
        HttpHandler handler;
        {
            std::lock_guard lock(server_.mutex);
            // Recorded before the handler runs, so waitForRequests also sees requests that are
            // then stalled or dropped.
            server_.requests.push_back(r);
            handler = server_.handler;
        }
        server_.arrived.notify_all();

        // An exception leaving this callback would come out of ioc.run() and end the process, so
        // standard exceptions become a 500 with their message as the body.
        try {
            reply_ = handler ? handler(r) : HttpReply::text(404, "no handler");
        } catch (const std::exception& e) {
            reply_ = HttpReply::text(500, e.what());
        }

        // closeAtOnce wins over stall, and stall over delay. A stalled request gets not even a
        // status line.
        if (reply_.closeAtOnce)
            return close();
        if (reply_.stall)
            return waitForClose();
        if (reply_.delay.count() <= 0)
            return sendHead();
        timer_.expires_after(reply_.delay);
        // close() cancels the timer, which calls back with an error; nothing may be sent then.
        timer_.async_wait([self = shared_from_this()](error_code ec) {
            if (!ec)
                self->sendHead();
        });
    }

    void sendHead() {
        sent_ = 0;
        file_.reset();
        // A length set by the handler wins, even when it is not the true one. Otherwise it is the
        // file's size (0 if that cannot be read) or the size of body; a generator leaves it unset.
        std::optional<std::uint64_t> length = reply_.contentLength;
        if (!length && !reply_.bodyGenerator) {
            if (!reply_.bodyFile.empty()) {
                std::error_code ec;
                const auto size = std::filesystem::file_size(reply_.bodyFile, ec);
                length = ec ? 0 : size;
            } else {
                length = reply_.body.size();
            }
        }
        if (!reply_.bodyFile.empty())
            file_.emplace(reply_.bodyFile, std::ios::binary);
        // With no length known, chunks mark the end of the body. A HEAD answer has no body, so it
        // gets neither header in that case.
        chunked_ = !length && !isHead_;
        keepAlive_ = reply_.keepAlive && clientKeepAlive_;

        head_ = "HTTP/1.1 " + std::to_string(reply_.status) + " " +
                std::string(http::obsolete_reason(http::int_to_status(unsigned(reply_.status)))) +
                "\r\n";
        for (const auto& [k, v] : reply_.headers)
            head_ += k + ": " + v + "\r\n";
        if (length)
            head_ += "Content-Length: " + std::to_string(*length) + "\r\n";
        if (chunked_)
            head_ += "Transfer-Encoding: chunked\r\n";
        if (!keepAlive_)
            head_ += "Connection: close\r\n";
        head_ += "\r\n";
        // async_write only refers to the bytes, so head_ is a member and must not change until the
        // callback runs. The same holds for piece_.
        asio::async_write(socket_, asio::buffer(head_),
                          [self = shared_from_this()](error_code ec, std::size_t) {
                              if (ec)
                                  return self->close();
                              self->nextPiece();
                          });
    }

    // Returns the next part of the body, empty at its end. The generator does not know about most,
    // so nextPiece cuts its result. A file's last read comes up short, gcount gives the real size,
    // and the read after it yields 0 bytes.
    std::string produce(std::size_t most) {
        if (reply_.bodyGenerator)
            return reply_.bodyGenerator();
        if (file_) {
            std::string piece(most, '\0');
            file_->read(piece.data(), std::streamsize(most));
            piece.resize(std::size_t(file_->gcount()));
            return piece;
        }
        if (sent_ >= reply_.body.size())
            return {};
        return reply_.body.substr(std::size_t(sent_), most);
    }

    // Sends one piece and comes back through the write callback until the body ends or a limit is
    // reached. With stallAfterBytes 100000 and pieces of 65536, it sends 65536, then 34464, and
    // then falls silent.
    void nextPiece() {
        if (isHead_)
            return finish();
        std::size_t most = reply_.pieceBytes;
        if (const auto& limit = reply_.stallAfterBytes) {
            if (sent_ >= *limit)
                return waitForClose();
            most = std::min<std::uint64_t>(most, *limit - sent_);
        }
        // Checked after the stall limit, so when both have the same value the connection stalls
        // rather than closes.
        if (const auto& limit = reply_.closeAfterBytes) {
            if (sent_ >= *limit)
                return close();
            most = std::min<std::uint64_t>(most, *limit - sent_);
        }
        piece_ = produce(most);
        if (piece_.size() > most)
            piece_.resize(most);
        // The body is used up. A chunked one still needs its zero-size chunk to tell the client
        // so; with a Content-Length nothing more is written, even if fewer bytes were sent than
        // announced.
        if (piece_.empty()) {
            if (!chunked_)
                return finish();
            piece_ = "0\r\n\r\n";
            return asio::async_write(socket_, asio::buffer(piece_),
                                     [self = shared_from_this()](error_code ec, std::size_t) {
                                         if (ec)
                                             return self->close();
                                         self->finish();
                                     });
        }
        // Taken before the chunk framing is added, since sent_ is both the offset into body and
        // the count the limits are compared with. A piece of 255 bytes goes out as "ff\r\n", the
        // data and "\r\n", 261 bytes in all, but counts as 255.
        const std::size_t bodyBytes = piece_.size();
        if (chunked_) {
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", piece_.size());
            piece_ = size + piece_ + "\r\n";
        }
        asio::async_write(socket_, asio::buffer(piece_),
                          [self = shared_from_this(), bodyBytes](error_code ec, std::size_t) {
                              if (ec)
                                  return self->close();
                              self->sent_ += bodyBytes;
                              if (self->reply_.pieceDelay.count() <= 0)
                                  return self->nextPiece();
                              self->timer_.expires_after(self->reply_.pieceDelay);
                              self->timer_.async_wait([self](error_code ec) {
                                  if (!ec)
                                      self->nextPiece();
                              });
                          });
    }

    void finish() {
        if (keepAlive_)
            return doRead();
        close();
    }

    // Silent until the client goes away (or the server stops).
    void waitForClose() {
        // A pending read is how the client's close gets noticed. Bytes that do arrive are thrown
        // away.
        socket_.async_read_some(asio::buffer(drain_),
                                [self = shared_from_this()](error_code ec, std::size_t) {
                                    if (ec)
                                        return self->close();
                                    self->waitForClose();
                                });
    }

    ServerCore& server_;
    tcp::socket socket_;
    asio::steady_timer timer_;
    std::size_t id_;
    boost::beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    bool clientKeepAlive_ = true;
    bool isHead_ = false;
    bool closed_ = false;

    HttpReply reply_;
    std::string head_;
    std::string piece_;
    std::optional<std::ifstream> file_;
    std::uint64_t sent_ = 0;
    bool chunked_ = false;
    bool keepAlive_ = true;
    char drain_[4096];
};

void ServerCore::doAccept() {
    acceptor.async_accept([this](error_code ec, tcp::socket socket) {
        // Happens when the server stops.
        if (ec)
            return;
        // Heads and bodies go out as separate writes; without this each answer waits for the
        // client's delayed acknowledgement.
        error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        std::size_t id = 0;
        {
            std::lock_guard lock(mutex);
            id = ++connections;
            ++open;
        }
        // The connection outlives this callback only because start() leaves a read pending that
        // holds it.
        auto conn = std::make_shared<ServerConnection>(*this, std::move(socket), id);
        // Finished connections leave expired entries behind; dropping them here keeps the list
        // from growing with each accept.
        std::erase_if(live, [](const auto& w) { return w.expired(); });
        live.push_back(conn);
        conn->start();
        // Each async_accept takes one connection, so it has to be started again. The error return
        // above skips this and so ends the accepting.
        doAccept();
    });
}

// Runs on the server thread, as live and the sockets are used there without a lock.
void ServerCore::closeAll() {
    error_code ec;
    acceptor.close(ec);
    for (auto& weak : live)
        if (auto s = weak.lock())
            s->close();
    live.clear();
}

HttpServer::HttpServer(HttpHandler handler) : impl_(std::make_unique<Impl>()) {
    impl_->handler = std::move(handler);
    // Port 0 lets the system choose; the real number can be read back once bind has succeeded.
    const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), 0);
    impl_->acceptor.open(endpoint.protocol());
    impl_->acceptor.set_option(asio::socket_base::reuse_address(true));
    impl_->acceptor.bind(endpoint);
    impl_->acceptor.listen();
    impl_->port = impl_->acceptor.local_endpoint().port();
    // The accept is pending before the thread starts, because ioc.run() returns at once when there
    // is no work. port is also set by then and does not change later, so it is read without the
    // lock.
    impl_->doAccept();
    impl_->thread = std::thread([impl = impl_.get()] { impl->ioc.run(); });
}

HttpServer::~HttpServer() {
    stop();
}

void HttpServer::stop() {
    if (impl_->stopped)
        return;
    impl_->stopped = true;
    std::promise<void> closed;
    // Capturing locals by reference works because this function waits for the callback to finish.
    // For the same reason stop() must not be called from a handler: it would wait on the very
    // thread that has to run the callback.
    asio::post(impl_->ioc, [&] {
        impl_->closeAll();
        impl_->ioc.stop();
        closed.set_value();
    });
    closed.get_future().wait();
    impl_->thread.join();
}

std::uint16_t HttpServer::port() const {
    return impl_->port;
}

std::string HttpServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + std::string(path);
}

std::vector<HttpRequest> HttpServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

std::size_t HttpServer::requestCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests.size();
}

std::size_t HttpServer::connectionCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connections;
}

std::size_t HttpServer::openConnections() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->open;
}

bool HttpServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    // The count is over the server's whole life, not from this call on, so requests that have
    // already arrived satisfy it at once.
    return impl_->arrived.wait_for(lock, timeout, [&] { return impl_->requests.size() >= count; });
}

void HttpServer::setHandler(HttpHandler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->handler = std::move(handler);
}

} // namespace reelvane::testutil

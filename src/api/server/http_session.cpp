#include "api/server/http_session.h"

#include "api/router.h"
#include "api/server/response_head.h"
#include "api/server/target.h"
#include "api/ws/session.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <expected>
#include <iterator>
#include <optional>

#include <fcntl.h>
#include <strings.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

namespace reelvane::api::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
// Bytes read and thrown away after refusing a body, so that the client sees our answer rather
// than a reset; then the connection is closed whatever is left.
constexpr std::size_t kDrainBytes = 4 * 1024 * 1024;
constexpr auto kDrainTime = std::chrono::seconds(1);
// A file body is sent in turns of this size, so one large download does not starve the other
// connections of the same I/O thread.
constexpr std::size_t kFileTurnBytes = 4 * 1024 * 1024;

std::string cannedAnswer(const Response& res, bool keepAlive, bool http10) {
    std::string out;
    server::appendResponseHead(out, res, res.body.size(), keepAlive, http10);
    return out + res.body;
}

// The built-in /healthz answer, serialised once.
struct HealthAnswers {
    std::string keepAlive, keepAlive10, close;
    HealthAnswers() {
        const Response res = Response::text(200, std::string(Router::kHealthBody),
                                            "application/json; charset=utf-8");
        keepAlive = cannedAnswer(res, true, false);
        keepAlive10 = cannedAnswer(res, true, true);
        close = cannedAnswer(res, false, false);
    }
};
const HealthAnswers& healthAnswers() {
    static const HealthAnswers answers;
    return answers;
}

bool isQuietDisconnect(const error_code& ec) {
    return ec == http::error::end_of_stream || ec == asio::error::eof ||
           ec == asio::error::connection_reset || ec == asio::error::operation_aborted ||
           ec == asio::error::bad_descriptor || ec == asio::error::broken_pipe;
}

struct StopForwarder {
    std::stop_source target;
    void operator()() { target.request_stop(); }
};

// A request whose handler runs on the worker pool.
struct PendingRequest {
    Request req;
    Router::Step step;
    std::stop_source stop;
    std::optional<std::stop_callback<StopForwarder>> onServerStop;
};

// A request body at least this large leaves memory behind that is worth giving back.
constexpr std::size_t kLargeBody = 1 << 20;

class HttpSession final : public server::Closeable,
                          public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(std::shared_ptr<Core> core, tcp::socket socket, server::ConnectionSlot slot)
        : core_(std::move(core)), slot_(std::move(slot)), socket_(std::move(socket)),
          timer_(socket_.get_executor()) {}

    ~HttpSession() override {
        core_->enterLane(lane_, server::Lane::none);
        closeFile();
        releaseBody(false);
        if (trackId_)
            core_->untrack(trackId_);
    }

    void start() {
        trackId_ = core_->track(weak_from_this());
        lane_.owner = weak_from_this();
        error_code ec;
        const auto remote = socket_.remote_endpoint(ec);
        if (!ec) {
            clientIp_ = remote.address().to_string();
            clientAddress_ = remote.address().is_v6()
                                 ? fmt::format("[{}]:{}", clientIp_, remote.port())
                                 : fmt::format("{}:{}", clientIp_, remote.port());
        }
        waitForRequest(core_->options.headerLimit);
    }

    void shutdown(bool force) override {
        asio::post(socket_.get_executor(), [weak = weak_from_this(), force] {
            if (auto self = weak.lock())
                self->onShutdown(force);
        });
    }

private:
    // ---- reading ----

    // Between requests the connection holds no buffer and no parser: it only waits until the
    // socket has something to read, within `limit`.
    void waitForRequest(std::chrono::milliseconds limit) {
        if (closed_)
            return;
        if (core_->stopping.load(std::memory_order_relaxed)) {
            closeSocket();
            return;
        }
        idle_ = true;
        if (buffer_.size() > 0) { // pipelined
            readHeader();
            return;
        }
        // Until its first request head is whole, a new connection counts as waiting for one.
        if (!core_->enterLane(lane_, served_ ? server::Lane::idle : server::Lane::header)) {
            closeSocket();
            return;
        }
        parser_.reset();
        buffer_.shrink_to_fit();
        std::string().swap(head_);
        setDeadline(limit);
        socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](error_code ec) {
            if (ec)
                return self->abandon();
            self->readHeader();
        });
    }

    void readHeader() {
        if (closed_)
            return;
        if (!core_->enterLane(lane_, server::Lane::header)) {
            closeSocket();
            return;
        }
        parser_.emplace();
        parser_->header_limit(std::uint32_t(core_->options.maxHeaderBytes));
        parser_->body_limit(core_->options.maxBodyBytes);
        setDeadline(core_->options.headerLimit);
        http::async_read_header(
            socket_, buffer_, *parser_,
            [self = shared_from_this()](error_code ec, std::size_t) { self->onHeader(ec); });
    }

    void onHeader(error_code ec) {
        idle_ = false;
        served_ = true;
        clearDeadline();
        if (!core_->enterLane(lane_, server::Lane::none))
            return abandon(); // closed to make room just before the head was whole
        started_ = std::chrono::steady_clock::now();
        if (ec) {
            answerReadError(ec);
            return;
        }
        core_->requestStarted();
        counted_ = true;
        if (parser_->is_done()) {
            dispatch();
            return;
        }
        // The declared length is held at once (the body is read into one allocation of that
        // size); a chunked body is held as it grows.
        if (!reserveBody(std::size_t(parser_->content_length().value_or(0))))
            return;
        if (::strcasecmp(std::string(parser_->get()[http::field::expect]).c_str(),
                         "100-continue") == 0) {
            asio::async_write(socket_, asio::buffer(kContinue),
                              [self = shared_from_this()](error_code ec, std::size_t) {
                                  if (ec)
                                      return self->abandon();
                                  self->readBody();
                              });
            return;
        }
        readBody();
    }

    void readBody() {
        setDeadline(core_->options.bodyStallLimit);
        http::async_read_some(
            socket_, buffer_, *parser_,
            [self = shared_from_this()](error_code ec, std::size_t) { self->onBodyPart(ec); });
    }

    void onBodyPart(error_code ec) {
        if (ec)
            return answerReadError(ec);
        const std::size_t held = parser_->get().body().size();
        if (held > reserved_ && !reserveBody(held - reserved_))
            return;
        if (parser_->is_done()) {
            clearDeadline();
            dispatch();
            return;
        }
        readBody();
    }

    // False (with the connection answered and on its way out) when the bodies in flight would
    // exceed their limit.
    bool reserveBody(std::size_t more) {
        if (more == 0)
            return true;
        if (!core_->reserveBody(more)) {
            keepAlive_ = false;
            drainAfterAnswer_ = true;
            Response busy = Response::error(503, "服务器繁忙，请稍后重试");
            busy.setHeader("Retry-After", "5");
            respond(std::move(busy));
            return false;
        }
        reserved_ += more;
        if (!large_ && reserved_ >= kLargeBody) {
            large_ = true;
            core_->largeBodyStarted();
        }
        return true;
    }

    void releaseBody(bool trim) {
        if (reserved_ == 0)
            return;
        core_->releaseBody(reserved_);
        reserved_ = 0;
        if (large_) {
            large_ = false;
            core_->largeBodyEnded(trim);
        }
    }

    // The request could not be read whole: answer what went wrong (when the client is still
    // there to hear it) and end the connection, since the rest of the stream cannot be trusted.
    void answerReadError(error_code ec) {
        if (isQuietDisconnect(ec)) {
            abandon();
            return;
        }
        keepAlive_ = false;
        if (ec == http::error::body_limit) {
            drainAfterAnswer_ = true;
            respond(Response::error(413, "请求体过大"));
        } else if (ec == http::error::header_limit) {
            respond(Response::text(431, "431 Request Header Fields Too Large"));
        } else {
            respond(Response::text(400, "400 Bad Request"));
        }
    }

    // ---- time limits ----

    // One timer per connection, armed for the earliest deadline it was asked for; when it fires
    // it compares the clock with the deadline in force then, so moving a deadline later costs
    // nothing.
    void setDeadline(std::chrono::milliseconds limit) {
        deadline_ = std::chrono::steady_clock::now() + limit;
        if (timerArmed_ && timerAt_ <= deadline_)
            return;
        armTimer(deadline_);
    }

    void clearDeadline() { deadline_ = std::chrono::steady_clock::time_point::max(); }

    void armTimer(std::chrono::steady_clock::time_point at) {
        timerArmed_ = true;
        timerAt_ = at;
        timer_.expires_at(at);
        timer_.async_wait([self = shared_from_this(), generation = ++timerGeneration_](
                              error_code ec) { self->onTimer(ec, generation); });
    }

    void onTimer(error_code ec, std::uint64_t generation) {
        if (generation != timerGeneration_)
            return; // replaced by an earlier deadline
        timerArmed_ = false;
        if (ec || closed_ || deadline_ == std::chrono::steady_clock::time_point::max())
            return;
        if (std::chrono::steady_clock::now() >= deadline_) {
            closeSocket(); // the pending read ends with an error and cleans up
            return;
        }
        armTimer(deadline_);
    }

    // ---- routing ----

    void dispatch() {
        auto& msg = parser_->get();
        wantsKeepAlive_ = msg.keep_alive();
        if (msg.count(http::field::host) > 1) {
            // Which one names the site would be a guess, and a guess can pass the host check.
            keepAlive_ = false;
            respond(Response::text(400, "400 Bad Request"));
            return;
        }
        if (core_->router->isPlainHealthCheck(msg.method_string(), msg.target(),
                                              msg[http::field::host], msg[http::field::origin])) {
            answerHealth();
            return;
        }

        auto split = server::splitTarget(msg.target());
        std::optional<std::string> path = split ? server::decodePath(split->path) : std::nullopt;
        if (!path) {
            respond(Response::text(400, "400 Bad Request"));
            return;
        }
        auto pending = std::make_shared<PendingRequest>();
        Request& req = pending->req;
        req.method = std::string(msg.method_string());
        req.target = std::string(msg.target());
        req.path = std::move(*path);
        req.query = std::string(split->query);
        req.headers.reserve(8);
        for (const auto& field : msg)
            req.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        req.body = std::move(msg.body());
        req.remoteAddress = clientAddress_;

        try {
            pending->step = core_->router->begin(req);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "请求处理失败: %s %s: %s\n", req.method.c_str(), req.path.c_str(),
                         e.what());
            Response failed;
            failed.status = 500;
            respond(std::move(failed));
            return;
        }
        if (!pending->step.handler) {
            if (pending->step.answer.upgradeToWebSocket)
                handOverWebSocket();
            else
                respond(std::move(pending->step.answer));
            return;
        }
        runOnPool(std::move(pending));
    }

    void answerHealth() {
        keepAlive_ = wantsKeepAlive_ && !closeAfter_ && !core_->stopping.load();
        status_ = 200;
        const auto& answers = healthAnswers();
        const std::string& canned = !keepAlive_                      ? answers.close
                                    : parser_->get().version() == 10 ? answers.keepAlive10
                                                                     : answers.keepAlive;
        asio::async_write(
            socket_, asio::buffer(canned),
            [self = shared_from_this()](error_code ec, std::size_t) { self->finishExchange(!ec); });
    }

    void runOnPool(std::shared_ptr<PendingRequest> pending) {
        server::WorkerPool* pool = pending->step.waitsOnRemote ? core_->remotePool : core_->pool;
        if (!pool || core_->stopping.load()) {
            keepAlive_ = false;
            respond(Response::error(503, "服务正在停止"));
            return;
        }
        pending->req.token = pending->stop.get_token();
        pending->onServerStop.emplace(core_->stop.get_token(), StopForwarder{pending->stop});
        pending_ = pending;
        pool->submit([self = shared_from_this(), pending = std::move(pending)] {
            Response res = self->core_->router->finish(pending->step, pending->req);
            std::string().swap(pending->req.body); // the body's memory is free from here on
            asio::post(self->socket_.get_executor(), [self, res = std::move(res)]() mutable {
                self->onHandlerDone(std::move(res));
            });
        });
        watchForClose();
    }

    // While a handler runs, notice a client that goes away so that its token stops. A client
    // that only closed its sending side (end of stream) still waits for the answer: reading
    // stops, the answer is written, then the connection closes.
    void watchForClose() {
        if (buffer_.size() > 0 || closed_)
            return; // the client has already sent more: it is still there
        watching_ = true;
        socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this(),
                                                    generation = generation_](error_code ec) {
            if (generation != self->generation_ || !self->pending_)
                return; // the handler finished first
            self->watching_ = false;
            if (ec)
                return;
            char probe;
            const ssize_t n =
                ::recv(self->socket_.native_handle(), &probe, 1, MSG_PEEK | MSG_DONTWAIT);
            if (n == 0)
                self->keepAlive_ = false;
            else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                self->pending_->stop.request_stop();
            else if (n < 0)
                self->watchForClose();
        });
    }

    void onHandlerDone(Response res) {
        pending_.reset();
        ++generation_;
        if (watching_) {
            watching_ = false;
            error_code ignored;
            socket_.cancel(ignored);
        }
        respond(std::move(res));
    }

    void handOverWebSocket() {
        auto acceptor = core_->router->webSocketAcceptor();
        if (!acceptor) {
            respond(Response::text(404, "404 Not Found"));
            return;
        }
        status_ = 101;
        logAccess();
        endCount();
        if (trackId_) {
            core_->untrack(trackId_);
            trackId_ = 0;
        }
        closed_ = true; // the socket belongs to the WebSocket session from here on
        timer_.cancel();
        ws::startSession(core_, std::move(socket_), parser_->release(), acceptor, std::move(slot_));
    }

    // ---- writing ----

    void respond(Response res) {
        if (closed_) {
            finishExchange(false);
            return;
        }
        const bool head = parser_ && parser_->get().method() == http::verb::head;
        const bool http10 = parser_ && parser_->get().version() == 10;
        keepAlive_ = keepAlive_ && wantsKeepAlive_ && !closeAfter_ && !core_->stopping.load();

        std::uint64_t length = res.body.size();
        fileLeft_ = 0;
        if (res.file) {
            fd_ = ::open(res.file->path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd_ < 0) {
                res = Response::text(404, "404 Not Found");
                length = res.body.size();
            } else {
                length = res.file->length;
                fileOffset_ = off_t(res.file->offset);
                fileLeft_ = length;
            }
        }
        std::shared_ptr<BodyStream> stream = std::move(res.stream);
        if (head || server::statusForbidsBody(res.status)) {
            res.body.clear();
            fileLeft_ = 0;
            stream.reset();
        }
        auto framing = server::Framing::length;
        if (stream) {
            // An HTTP/1.0 reader knows no chunks: the close ends its body.
            framing = http10 ? server::Framing::close : server::Framing::chunked;
            keepAlive_ = keepAlive_ && !http10;
        }
        status_ = res.status;
        head_.clear();
        server::appendResponseHead(head_, res, length, keepAlive_, http10, framing);
        response_ = std::move(res);
        if (stream) {
            chunked_ = framing == server::Framing::chunked;
            stream_ = std::move(stream);
            if (!response_.body.empty())
                appendPiece(head_, response_.body);
            std::string().swap(response_.body);
            asio::async_write(socket_, asio::buffer(head_),
                              [self = shared_from_this()](error_code ec, std::size_t) {
                                  if (ec)
                                      return self->finishExchange(false);
                                  self->pullPiece();
                              });
            return;
        }
        const std::array<asio::const_buffer, 2> buffers{asio::buffer(head_),
                                                        asio::buffer(response_.body)};
        asio::async_write(socket_, buffers,
                          [self = shared_from_this()](error_code ec, std::size_t) {
                              if (ec)
                                  return self->finishExchange(false);
                              if (self->fileLeft_ > 0)
                                  return self->sendFile();
                              self->finishExchange(true);
                          });
    }

    // Streams the file range straight from the page cache to the socket. A client that went away
    // makes sendfile fail with EPIPE (SIGPIPE is ignored process-wide).
    void sendFile() {
        std::size_t sentThisTurn = 0;
        while (fileLeft_ > 0) {
            if (sentThisTurn >= kFileTurnBytes) {
                asio::post(socket_.get_executor(),
                           [self = shared_from_this()] { self->sendFile(); });
                return;
            }
            const std::size_t chunk = std::size_t(std::min<std::uint64_t>(fileLeft_, 1 << 20));
            const ssize_t n = ::sendfile(socket_.native_handle(), fd_, &fileOffset_, chunk);
            if (n > 0) {
                fileLeft_ -= std::uint64_t(n);
                sentThisTurn += std::size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                socket_.async_wait(tcp::socket::wait_write,
                                   [self = shared_from_this()](error_code ec) {
                                       if (ec)
                                           return self->finishExchange(false);
                                       self->sendFile();
                                   });
                return;
            }
            // The client left, or the file shrank or could not be read: the promised length
            // cannot be kept.
            finishExchange(false);
            return;
        }
        finishExchange(true);
    }

    // ---- streamed bodies ----

    void appendPiece(std::string& out, std::string_view piece) const {
        if (chunked_)
            fmt::format_to(std::back_inserter(out), "{:x}\r\n", piece.size());
        out.append(piece);
        if (chunked_)
            out.append("\r\n");
    }

    // The next piece is made on a handler thread: it may read the database for a while.
    void pullPiece() {
        if (closed_ || !core_->pool || core_->stopping.load())
            return finishExchange(false);
        core_->pool->submit([self = shared_from_this(), stream = stream_,
                             token = core_->stop.get_token()] {
            auto piece = stream->next(token);
            asio::post(self->socket_.get_executor(), [self, piece = std::move(piece)]() mutable {
                self->onPiece(std::move(piece));
            });
        });
    }

    void onPiece(std::expected<std::string, std::string> piece) {
        if (closed_)
            return finishExchange(false);
        if (!piece) {
            // Happens when the report's reading fails or the server stops: the reader sees a
            // body without its end.
            keepAlive_ = false;
            return finishExchange(false);
        }
        const bool last = piece->empty();
        std::string().swap(head_);
        if (!last)
            appendPiece(head_, *piece);
        else if (chunked_)
            head_ = "0\r\n\r\n";
        std::string().swap(*piece);
        if (head_.empty())
            return finishExchange(true); // HTTP/1.0: the close ends the body
        // A reader that takes nothing for this long is closed, which ends the write.
        setDeadline(core_->options.bodyStallLimit);
        asio::async_write(socket_, asio::buffer(head_),
                          [self = shared_from_this(), last](error_code ec, std::size_t) {
                              self->clearDeadline();
                              if (ec)
                                  return self->finishExchange(false);
                              if (last)
                                  return self->finishExchange(true);
                              self->pullPiece();
                          });
    }

    void finishExchange(bool ok) {
        logAccess();
        closeFile();
        stream_.reset();
        response_ = {};
        releaseBody(true);
        endCount();
        if (!ok || !keepAlive_) {
            if (ok && drainAfterAnswer_)
                drainAndClose();
            else
                closeSocket();
            return;
        }
        waitForRequest(core_->options.idleLimit);
    }

    // After refusing a body that is still arriving: stop sending, swallow a little of what the
    // client still sends, then close.
    void drainAndClose() {
        error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
        drainTimer_.emplace(socket_.get_executor());
        drainTimer_->expires_after(kDrainTime);
        drainTimer_->async_wait([self = shared_from_this()](error_code ec) {
            if (!ec)
                self->closeSocket();
        });
        drainBuffer_ = std::make_unique<char[]>(kDrainChunk);
        drainSome();
    }

    void drainSome() {
        if (closed_)
            return;
        socket_.async_read_some(asio::buffer(drainBuffer_.get(), kDrainChunk),
                                [self = shared_from_this()](error_code ec, std::size_t n) {
                                    self->drained_ += n;
                                    if (ec || self->drained_ >= kDrainBytes)
                                        return self->closeSocket();
                                    self->drainSome();
                                });
    }

    // ---- ending ----

    void onShutdown(bool force) {
        if (closed_)
            return;
        if (force || idle_)
            closeSocket();
        else
            closeAfter_ = true;
    }

    void abandon() {
        releaseBody(true);
        endCount();
        closeSocket();
    }

    void endCount() {
        if (counted_) {
            counted_ = false;
            core_->requestFinished();
        }
    }

    void closeSocket() {
        if (closed_)
            return;
        closed_ = true;
        core_->enterLane(lane_, server::Lane::none);
        if (drainTimer_)
            drainTimer_->cancel();
        timer_.cancel();
        error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
    }

    void closeFile() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    void logAccess() {
        std::string_view method = "-", target;
        if (parser_) {
            method = parser_->get().method_string();
            target = parser_->get().target();
        }
        core_->logAccess({std::chrono::system_clock::now(), status_,
                          std::chrono::steady_clock::now() - started_, clientIp_, method, target});
    }

    static constexpr std::size_t kDrainChunk = 16 * 1024;

    std::shared_ptr<Core> core_;
    server::ConnectionSlot slot_;
    tcp::socket socket_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::uint64_t trackId_ = 0;
    server::LaneNode lane_;
    bool served_ = false; // a request head was read whole: later waits are idle keep-alive
    std::string clientIp_;
    std::string clientAddress_;

    asio::steady_timer timer_;
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
    std::chrono::steady_clock::time_point timerAt_;
    bool timerArmed_ = false;
    std::uint64_t timerGeneration_ = 0;

    // The exchange in progress.
    std::chrono::steady_clock::time_point started_;
    bool idle_ = false;
    bool counted_ = false;
    bool wantsKeepAlive_ = false;
    bool keepAlive_ = true;
    bool closeAfter_ = false;
    bool closed_ = false;
    int status_ = 0;
    std::shared_ptr<PendingRequest> pending_;
    std::uint64_t generation_ = 0;
    bool watching_ = false;
    std::size_t reserved_ = 0; // bytes of the body counted against the limit in flight
    bool large_ = false;

    std::string head_;
    Response response_;
    std::shared_ptr<BodyStream> stream_;
    bool chunked_ = false;
    int fd_ = -1;
    off_t fileOffset_ = 0;
    std::uint64_t fileLeft_ = 0;

    bool drainAfterAnswer_ = false;
    std::optional<asio::steady_timer> drainTimer_;
    std::unique_ptr<char[]> drainBuffer_;
    std::size_t drained_ = 0;
};

} // namespace

void startHttpSession(std::shared_ptr<Core> core, tcp::socket socket, ConnectionSlot slot) {
    std::make_shared<HttpSession>(std::move(core), std::move(socket), std::move(slot))->start();
}

} // namespace reelvane::api::server

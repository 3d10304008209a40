#include "api/ws/session.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <array>
#include <atomic>
#include <deque>

namespace reelvane::api::ws {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

class Session final : public Connection,
                      public server::Closeable,
                      public std::enable_shared_from_this<Session> {
public:
    Session(std::shared_ptr<server::Core> core, tcp::socket socket,
            beast::http::request<beast::http::string_body> request,
            std::weak_ptr<Acceptor> acceptor, server::ConnectionSlot slot)
        : core_(std::move(core)), slot_(std::move(slot)), ws_(std::move(socket)),
          request_(std::move(request)), acceptor_(std::move(acceptor)),
          writeTimer_(ws_.get_executor()) {}

    ~Session() override {
        if (trackId_)
            core_->untrack(trackId_);
    }

    void start() {
        trackId_ = core_->track(weak_from_this());
        // The protocol layer pings a client that has sent nothing for half the idle limit and
        // closes one that stays silent to its end; writes are watched by our own timer.
        ws_.set_option(websocket::stream_base::timeout{core_->options.headerLimit,
                                                       core_->options.webSocketIdleLimit, true});
        ws_.async_accept(request_,
                         [self = shared_from_this()](error_code ec) { self->onAccept(ec); });
    }

    void send(eventbus::Message message) override {
        if (closed_.load(std::memory_order_acquire))
            return;
        asio::post(ws_.get_executor(), [weak = weak_from_this(), message = std::move(message)] {
            if (auto self = weak.lock())
                self->enqueue(message);
        });
    }

    void close() override {
        asio::post(ws_.get_executor(), [weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->closeLink();
        });
    }

    // Pages keep their live updates while the requests in progress get their grace period.
    void shutdown(bool force) override {
        if (force)
            close();
    }

private:
    void onAccept(error_code ec) {
        if (ec) {
            // Happens when the request was not a valid handshake: the stream has already
            // answered with an HTTP error.
            if (auto acceptor = acceptor_.lock())
                acceptor->upgradeFailed(ec.message());
            closeLink();
            return;
        }
        request_ = {};
        ws_.text(true);
        if (auto acceptor = acceptor_.lock())
            acceptor->connected(shared_from_this());
        doRead();
    }

    void doRead() {
        ws_.async_read_some(
            asio::buffer(readBuffer_),
            [self = shared_from_this()](error_code ec, std::size_t) { self->onRead(ec); });
    }

    void onRead(error_code ec) {
        if (!ec) {
            doRead(); // what clients send is discarded
            return;
        }
        // The client closed, sent a close frame, or the link failed (also after we closed it).
        closeLink();
        if (auto acceptor = acceptor_.lock())
            acceptor->readEnded(shared_from_this());
    }

    void enqueue(const eventbus::Message& message) {
        if (closed_.load(std::memory_order_relaxed))
            return;
        if (queue_.size() >= core_->options.webSocketQueueLimit) {
            fail("send queue full: the client is not reading");
            return;
        }
        queue_.push_back(message);
        if (!writing_)
            doWrite();
    }

    void doWrite() {
        writing_ = true;
        writeStarted_ = std::chrono::steady_clock::now();
        armWriteTimer();
        ws_.async_write(
            asio::buffer(*queue_.front()),
            [self = shared_from_this()](error_code ec, std::size_t) { self->onWrite(ec); });
    }

    void onWrite(error_code ec) {
        writing_ = false;
        if (closed_.load(std::memory_order_relaxed)) {
            queue_.clear(); // kept while the stream still wrote from the front message
            return;
        }
        if (ec) {
            fail(ec.message());
            return;
        }
        queue_.pop_front();
        if (!queue_.empty())
            doWrite();
    }

    // One timer watches all writes: it fires at the current write's deadline and, when that
    // write has completed meanwhile, re-arms for whatever write is running then.
    void armWriteTimer() {
        if (timerArmed_)
            return;
        timerArmed_ = true;
        writeTimer_.expires_at(writeStarted_ + core_->options.webSocketWriteLimit);
        writeTimer_.async_wait([self = shared_from_this()](error_code ec) { self->onTimer(ec); });
    }

    void onTimer(error_code ec) {
        timerArmed_ = false;
        if (ec || closed_.load(std::memory_order_relaxed) || !writing_)
            return;
        if (std::chrono::steady_clock::now() - writeStarted_ >=
            core_->options.webSocketWriteLimit) {
            fail("write timed out: the client is not reading");
            return;
        }
        armWriteTimer();
    }

    void fail(const std::string& error) {
        if (closed_.load(std::memory_order_relaxed))
            return;
        if (auto acceptor = acceptor_.lock())
            acceptor->sendFailed(shared_from_this(), error);
        closeLink();
    }

    void closeLink() {
        if (closed_.exchange(true))
            return;
        if (!writing_)
            queue_.clear();
        writeTimer_.cancel();
        error_code ignored;
        beast::get_lowest_layer(ws_).shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(ws_).close(ignored);
    }

    std::shared_ptr<server::Core> core_;
    server::ConnectionSlot slot_;
    websocket::stream<tcp::socket> ws_;
    beast::http::request<beast::http::string_body> request_;
    std::weak_ptr<Acceptor> acceptor_;
    asio::steady_timer writeTimer_;
    std::uint64_t trackId_ = 0;

    std::array<char, 4096> readBuffer_{};
    std::deque<eventbus::Message> queue_;
    bool writing_ = false;
    bool timerArmed_ = false;
    std::chrono::steady_clock::time_point writeStarted_;
    std::atomic<bool> closed_{false};
};

} // namespace

void startSession(std::shared_ptr<server::Core> core, tcp::socket socket,
                  beast::http::request<beast::http::string_body> request,
                  std::weak_ptr<Acceptor> acceptor, server::ConnectionSlot slot) {
    std::make_shared<Session>(std::move(core), std::move(socket), std::move(request),
                              std::move(acceptor), std::move(slot))
        ->start();
}

} // namespace reelvane::api::ws

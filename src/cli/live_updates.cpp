/*
 * Receives task updates over a WebSocket and hands them out one at a time. The calls look
 * blocking, but connecting, the handshake and reading are asynchronous operations whose handlers
 * set flags in Socket, and finishWithin() runs the event loop until the flag is set or the time is
 * up. connect() keeps an open socket for next(), which connects again by itself after a loss. An
 * empty result from next() covers a failed connection, a read error and a quiet spell alike.
 */
#include "cli/live_updates.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json.hpp>
#include <boost/url/parse.hpp>

#include <thread>

namespace reelvane::cli {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Applies to connecting and to the handshake separately, so the two may take 10 seconds together.
constexpr auto kOpenWithin = std::chrono::seconds(5);
// Without a socket the caller reads the tasks again after this pause.
constexpr auto kRetryAfter = std::chrono::seconds(2);

} // namespace

struct LiveUpdates::Socket {
    // io has to be declared before ws, which is built on it and must be destroyed first.
    asio::io_context io;
    websocket::stream<tcp::socket> ws{io};
    beast::flat_buffer buffer;
    bool reading = false;
    bool done = false;
    boost::system::error_code error;

    // Runs the pending operation until it has finished (true) or `limit` has passed (false; it
    // stays pending).
    bool finishWithin(std::chrono::steady_clock::duration limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            // An io_context that ran out of work stays stopped and would run no handler until
            // restarted.
            io.restart();
            io.run_one_until(deadline);
        }
        // Cleared for the next operation, as all of them share this one flag.
        done = false;
        return true;
    }
};

LiveUpdates::LiveUpdates(const Endpoint& endpoint, std::chrono::milliseconds quiet)
    : endpoint_(endpoint), quiet_(quiet) {}

LiveUpdates::~LiveUpdates() = default;

bool LiveUpdates::connect() {
    if (socket_)
        return true;
    const auto url = boost::urls::parse_uri(endpoint_.url);
    // Other schemes, https included, get no socket, so next() then only pauses 2 seconds per call.
    if (!url || url->scheme() != "http" || url->host().empty())
        return false;
    // Held locally until the handshake succeeds, so an early return drops the half-open socket and
    // socket_ stays empty.
    auto socket = std::make_unique<Socket>();
    Socket* s = socket.get();
    boost::system::error_code ec;
    tcp::resolver resolver(s->io);
    const auto addresses =
        resolver.resolve(url->host_address(), url->has_port() ? url->port() : "80", ec);
    if (ec)
        return false;
    asio::async_connect(s->ws.next_layer(), addresses,
                        [s](boost::system::error_code e, const tcp::endpoint&) {
                            s->error = e;
                            s->done = true;
                        });
    if (!s->finishWithin(kOpenWithin) || s->error)
        return false;
    s->ws.set_option(websocket::stream_base::decorator([key = endpoint_.key](websocket::request_type& r) {
        if (!key.empty())
            r.set("X-API-Key", key);
    }));
    s->ws.async_handshake(std::string(url->encoded_host_and_port()), "/ws",
                          [s](boost::system::error_code e) {
                              s->error = e;
                              s->done = true;
                          });
    if (!s->finishWithin(kOpenWithin) || s->error)
        return false;
    socket_ = std::move(socket);
    return true;
}

std::optional<boost::json::object> LiveUpdates::next() {
    if (!connect()) {
        std::this_thread::sleep_for(kRetryAfter);
        return std::nullopt;
    }
    Socket* s = socket_.get();
    // One deadline for the whole call: messages that are passed over do not extend it.
    const auto deadline = std::chrono::steady_clock::now() + quiet_;
    while (true) {
        // After a timeout the read is still pending; the next call picks it up, since a stream
        // allows one read at a time.
        if (!s->reading) {
            s->reading = true;
            s->ws.async_read(s->buffer, [s](boost::system::error_code e, std::size_t) {
                s->error = e;
                s->reading = false;
                s->done = true;
            });
        }
        if (!s->finishWithin(deadline - std::chrono::steady_clock::now()))
            return std::nullopt;
        if (s->error) {
            socket_.reset();
            return std::nullopt;
        }
        const auto text = beast::buffers_to_string(s->buffer.data());
        s->buffer.consume(s->buffer.size());
        boost::system::error_code ec;
        auto message = boost::json::parse(text, ec);
        if (ec || !message.is_object())
            continue;
        const auto& o = message.as_object();
        const auto* type = o.if_contains("type");
        const auto* data = o.if_contains("data");
        if (type && type->is_string() && type->as_string() == "task_update" && data &&
            data->is_object())
            return data->as_object();
    }
}

} // namespace reelvane::cli

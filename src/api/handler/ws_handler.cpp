/*
 * Carries messages from the event bus to the connected WebSocket clients. A broadcaster thread
 * takes them from the inbox and hands each one to the client hub. On the other side, Handle checks
 * the opening handshake and asks for the upgrade, after which the callbacks add the connection to
 * the hub and take it out when reading ends or a send fails. The hub is thus shared by the
 * broadcaster and the callbacks. On destruction the inbox is unsubscribed before the join, since
 * the thread may be blocked in receive.
 */
#include "api/handler/ws_handler.h"

#include "eventbus/channel_bus.h"
#include "support/logger.h"

#include <algorithm>
#include <cctype>

namespace reelvane::api::handler {

namespace {

// True when the comma-separated header value lists `token` (compared without case).
bool listsToken(std::string_view value, std::string_view token) {
    while (!value.empty()) {
        // Without a further comma find gives npos, which min turns into the rest of the value;
        // "keep-alive, Upgrade" yields "keep-alive" and then "Upgrade".
        const std::size_t comma = std::min(value.find(','), value.size());
        std::string_view item = value.substr(0, comma);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t'))
            item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t'))
            item.remove_suffix(1);
        if (item.size() == token.size() &&
            std::equal(item.begin(), item.end(), token.begin(), [](char a, char b) {
                // tolower is undefined for negative values other than EOF, hence the casts for
                // bytes above 0x7F.
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return true;
        // Drops the comma as well. After the last item comma + 1 lies past the end, and
        // remove_prefix must not exceed the size.
        value.remove_prefix(std::min(comma + 1, value.size()));
    }
    return false;
}

// Empty when `req` is a WebSocket opening handshake; otherwise why not.
std::string handshakeProblem(const Request& req) {
    if (req.method != "GET")
        return "handshake request method is not GET";
    if (!listsToken(req.header("Connection"), "upgrade"))
        return "handshake request lacks \"Connection: upgrade\"";
    if (!listsToken(req.header("Upgrade"), "websocket"))
        return "handshake request lacks \"Upgrade: websocket\"";
    if (req.header("Sec-WebSocket-Key").empty())
        return "handshake request lacks Sec-WebSocket-Key";
    // Handle recognises this case by the start of the text, so both places must change together.
    if (req.header("Sec-WebSocket-Version") != "13")
        return "unsupported Sec-WebSocket-Version (13 is required)";
    return {};
}

} // namespace

// Members are initialised in declaration order: the hub and the inbox have to exist before the
// thread starts, because it uses both at once.
WSHandler::WSHandler(std::shared_ptr<eventbus::ChannelBus> bus)
    : eventBus_(std::move(bus)), inbox_(eventBus_->Subscribe()),
      broadcaster_([this] { broadcastEvents(); }) {}

WSHandler::~WSHandler() {
    eventBus_->Unsubscribe(inbox_); // wakes the broadcaster if the bus is still open
    if (broadcaster_.joinable())
        broadcaster_.join();
}

void WSHandler::broadcastEvents() {
    while (auto message = inbox_->receive())
        clients_.broadcast(*message);
    eventBus_->Unsubscribe(inbox_);
}

Response WSHandler::Handle(Request& req) {
    if (std::string problem = handshakeProblem(req); !problem.empty()) {
        log::error("WebSocket 升级失败", {{"error", problem}});
        Response res = Response::text(400, "400 Bad Request: " + problem);
        if (problem.starts_with("unsupported Sec-WebSocket-Version")) {
            res.status = 426;
            res.setHeader("Sec-WebSocket-Version", "13");
        }
        return res;
    }
    Response res;
    res.status = 101;
    res.upgradeToWebSocket = true;
    return res;
}

std::size_t WSHandler::ClientCount() const {
    return clients_.count();
}

void WSHandler::upgradeFailed(const std::string& error) {
    log::error("WebSocket 升级失败", {{"error", error}});
}

void WSHandler::connected(const std::shared_ptr<ws::Connection>& connection) {
    const std::size_t count = clients_.add(connection);
    log::info("WebSocket 客户端已连接", {{"clients", count}});
}

void WSHandler::readEnded(const std::shared_ptr<ws::Connection>& connection) {
    // A failed send may have removed this client already; when remove gives no count, the current
    // one is logged.
    const auto left = clients_.remove(connection.get());
    connection->close();
    log::info("WebSocket 客户端已断开", {{"clients", left.value_or(clients_.count())}});
}

void WSHandler::sendFailed(const std::shared_ptr<ws::Connection>& connection,
                           const std::string& error) {
    log::warn("WebSocket 发送失败", {{"error", error}});
    clients_.remove(connection.get());
    connection->close();
}

std::shared_ptr<WSHandler> NewWSHandler(std::shared_ptr<eventbus::ChannelBus> bus) {
    return std::make_shared<WSHandler>(std::move(bus));
}

} // namespace reelvane::api::handler

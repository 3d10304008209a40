#pragma once

#include "api/http_types.h"
#include "api/ws/connection.h"
#include "api/ws/hub.h"

#include <cstddef>
#include <memory>
#include <thread>

namespace reelvane::eventbus {
class ChannelBus;
class Inbox;
} // namespace reelvane::eventbus

namespace reelvane::api::handler {

// Pushes every task update of the event bus to every page connected on GET /ws, unchanged, as
// one text frame each. One broadcaster thread reads the bus; the server owns the sockets and
// keeps a slow client from holding the others up (bounded queue and write limit per client).
class WSHandler final : public ws::Acceptor {
public:
    explicit WSHandler(std::shared_ptr<eventbus::ChannelBus> bus);
    // Ends the broadcaster (the bus may still be open).
    ~WSHandler() override;
    WSHandler(const WSHandler&) = delete;
    WSHandler& operator=(const WSHandler&) = delete;

    // GET /ws: checks that the request is a WebSocket handshake and asks the server to upgrade
    // it; otherwise logs the failure and answers 400.
    Response Handle(Request& req);

    std::size_t ClientCount() const;

    void upgradeFailed(const std::string& error) override;
    void connected(const std::shared_ptr<ws::Connection>& connection) override;
    void readEnded(const std::shared_ptr<ws::Connection>& connection) override;
    void sendFailed(const std::shared_ptr<ws::Connection>& connection,
                    const std::string& error) override;

private:
    void broadcastEvents();

    std::shared_ptr<eventbus::ChannelBus> eventBus_;
    ws::Hub clients_;
    std::shared_ptr<eventbus::Inbox> inbox_;
    std::thread broadcaster_;
};

std::shared_ptr<WSHandler> NewWSHandler(std::shared_ptr<eventbus::ChannelBus> bus);

} // namespace reelvane::api::handler

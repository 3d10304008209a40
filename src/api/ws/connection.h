#pragma once

#include "eventbus/inbox.h"

#include <memory>
#include <string>

// The seam between the server, which owns the sockets of upgraded connections, and the code that
// decides what to send them. Nothing here needs the network library.
namespace reelvane::api::ws {

// One upgraded WebSocket client.
class Connection {
public:
    virtual ~Connection() = default;

    // Queues `message` as one text frame and returns at once. A client that falls too far behind
    // or does not take a frame within the write limit is reported through Acceptor::sendFailed.
    virtual void send(eventbus::Message message) = 0;

    // Closes the network link; frames still queued are dropped. Harmless when already closed.
    virtual void close() = 0;
};

// Receives the connections the server upgrades and hears how each one ends. Called from the
// server's I/O threads; implementations must not block.
class Acceptor {
public:
    virtual ~Acceptor() = default;

    // The handshake failed; the server has already answered with an HTTP error.
    virtual void upgradeFailed(const std::string& error) = 0;
    virtual void connected(const std::shared_ptr<Connection>& connection) = 0;
    // The client closed, sent a close frame, or the link failed. Incoming data frames are
    // discarded by the server and never reported.
    virtual void readEnded(const std::shared_ptr<Connection>& connection) = 0;
    virtual void sendFailed(const std::shared_ptr<Connection>& connection,
                            const std::string& error) = 0;
};

} // namespace reelvane::api::ws

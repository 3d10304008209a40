#pragma once

#include "api/ws/connection.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <unordered_map>

namespace reelvane::api::ws {

// The set of connected WebSocket clients.
class Hub {
public:
    // The number of clients after adding.
    std::size_t add(std::shared_ptr<Connection> connection);
    // The number of clients left, or none when `connection` was not in the set.
    std::optional<std::size_t> remove(const Connection* connection);
    // Queues `message` on every client; never waits on one.
    void broadcast(const eventbus::Message& message) const;
    std::size_t count() const;

private:
    mutable std::shared_mutex mu_;
    std::unordered_map<const Connection*, std::shared_ptr<Connection>> clients_;
};

} // namespace reelvane::api::ws

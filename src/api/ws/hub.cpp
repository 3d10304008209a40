/*
 * Keeps the connected clients keyed by their raw address under a shared mutex: adding and removing
 * take it exclusively, while counting and broadcasting share it.
 */
#include "api/ws/hub.h"

#include <mutex>
#include <vector>

namespace reelvane::api::ws {

std::size_t Hub::add(std::shared_ptr<Connection> connection) {
    std::unique_lock lock(mu_);
    const Connection* key = connection.get();
    clients_.emplace(key, std::move(connection));
    return clients_.size();
}

std::optional<std::size_t> Hub::remove(const Connection* connection) {
    std::unique_lock lock(mu_);
    if (clients_.erase(connection) == 0)
        return std::nullopt;
    return clients_.size();
}

void Hub::broadcast(const eventbus::Message& message) const {
    // Copying the pointers lets the sends run without the lock and keeps each client alive
    // meanwhile; one removed after the copy is still handed this message.
    std::vector<std::shared_ptr<Connection>> targets;
    {
        std::shared_lock lock(mu_);
        targets.reserve(clients_.size());
        for (const auto& [key, connection] : clients_)
            targets.push_back(connection);
    }
    for (const auto& connection : targets)
        connection->send(message);
}

std::size_t Hub::count() const {
    std::shared_lock lock(mu_);
    return clients_.size();
}

} // namespace reelvane::api::ws

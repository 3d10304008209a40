#pragma once

#include "eventbus/inbox.h"

#include <cstddef>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

namespace reelvane::eventbus {

// Carries finished messages from the background handlers to every subscriber. Publishing never
// waits: a subscriber whose inbox is full misses the message, the others still get it.
class ChannelBus {
public:
    ChannelBus() = default;
    ChannelBus(const ChannelBus&) = delete;
    ChannelBus& operator=(const ChannelBus&) = delete;

    // A fresh inbox of Inbox::kCapacity messages, registered with the bus. After Close the inbox
    // is still registered but never receives anything; only Unsubscribe closes it.
    std::shared_ptr<Inbox> Subscribe();

    // Removes and closes `inbox`; an inbox the bus no longer holds is ignored.
    void Unsubscribe(const std::shared_ptr<Inbox>& inbox);

    // Offers the message to every inbox without waiting. Does nothing once the bus is closed.
    void Publish(std::string bytes);
    void Publish(const Message& message);

    // Closes every inbox (readers still get what is in them first) and forgets them. Later calls
    // do nothing.
    void Close();

    std::size_t SubscriberCount() const;

private:
    mutable std::shared_mutex mu_;
    std::vector<std::shared_ptr<Inbox>> subscribers_;
    bool closed_ = false;
};

std::shared_ptr<ChannelBus> NewChannelBus();

} // namespace reelvane::eventbus

/*
 * Hands each published message to a list of inboxes. The bus lock guards the list and each inbox
 * locks itself, taken in that order.
 */
#include "eventbus/channel_bus.h"

#include <algorithm>
#include <mutex>

namespace reelvane::eventbus {

std::shared_ptr<Inbox> ChannelBus::Subscribe() {
    auto inbox = std::make_shared<Inbox>();
    std::unique_lock lock(mu_);
    subscribers_.push_back(inbox);
    return inbox;
}

void ChannelBus::Unsubscribe(const std::shared_ptr<Inbox>& inbox) {
    std::unique_lock lock(mu_);
    const auto it = std::find(subscribers_.begin(), subscribers_.end(), inbox);
    if (it == subscribers_.end())
        return;
    // Erased and closed under the exclusive lock, so no Publish is halfway through the list.
    subscribers_.erase(it);
    inbox->close();
}

void ChannelBus::Publish(std::string bytes) {
    Publish(std::make_shared<const std::string>(std::move(bytes)));
}

void ChannelBus::Publish(const Message& message) {
    // A shared lock lets several threads publish at once, so two simultaneous messages may arrive
    // in different orders in different inboxes.
    std::shared_lock lock(mu_);
    if (closed_)
        return;
    for (const auto& inbox : subscribers_)
        inbox->offer(message);
}

void ChannelBus::Close() {
    std::unique_lock lock(mu_);
    if (closed_)
        return;
    closed_ = true;
    for (const auto& inbox : subscribers_)
        inbox->close();
    subscribers_.clear();
}

std::size_t ChannelBus::SubscriberCount() const {
    std::shared_lock lock(mu_);
    return subscribers_.size();
}

std::shared_ptr<ChannelBus> NewChannelBus() {
    return std::make_shared<ChannelBus>();
}

} // namespace reelvane::eventbus

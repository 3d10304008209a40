/*
 * A queue under one mutex, with a condition variable that wakes the reader on a new message or on
 * closing.
 */
#include "eventbus/inbox.h"

namespace reelvane::eventbus {

std::optional<Message> Inbox::receive() {
    std::unique_lock lock(mu_);
    ready_.wait(lock, [this] { return !messages_.empty() || closed_; });
    // Woken with nothing queued means closed; messages left at closing are handed out first.
    if (messages_.empty())
        return std::nullopt;
    Message next = std::move(messages_.front());
    messages_.pop_front();
    return next;
}

std::optional<Message> Inbox::tryReceive() {
    std::lock_guard lock(mu_);
    if (messages_.empty())
        return std::nullopt;
    Message next = std::move(messages_.front());
    messages_.pop_front();
    return next;
}

bool Inbox::closed() const {
    std::lock_guard lock(mu_);
    return closed_;
}

bool Inbox::offer(const Message& message) {
    {
        std::lock_guard lock(mu_);
        // With 100 messages waiting, the new one is refused and the older ones stay.
        if (closed_ || messages_.size() >= kCapacity)
            return false;
        messages_.push_back(message);
    }
    ready_.notify_one();
    return true;
}

void Inbox::close() {
    {
        std::lock_guard lock(mu_);
        closed_ = true;
    }
    // Wakes every waiting reader, since no further message will.
    ready_.notify_all();
}

} // namespace reelvane::eventbus

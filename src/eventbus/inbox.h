#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace reelvane::eventbus {

// One published message. Every subscriber receives the same immutable bytes, so a message is
// encoded once however many subscribers there are.
using Message = std::shared_ptr<const std::string>;

// A subscriber's bounded first-in-first-out queue of messages. The bus fills it without ever
// waiting; its one reader takes messages until the inbox has been closed and emptied.
class Inbox {
public:
    static constexpr std::size_t kCapacity = 100;

    Inbox() = default;
    Inbox(const Inbox&) = delete;
    Inbox& operator=(const Inbox&) = delete;

    // Waits for the next message. Empty once the inbox is closed and every message still in it
    // has been taken.
    std::optional<Message> receive();

    // The next message if one is waiting, without waiting.
    std::optional<Message> tryReceive();

    bool closed() const;

private:
    friend class ChannelBus;

    // False, and the message is not kept, when the inbox is full or closed.
    bool offer(const Message& message);
    void close();

    mutable std::mutex mu_;
    std::condition_variable ready_;
    std::deque<Message> messages_;
    bool closed_ = false;
};

} // namespace reelvane::eventbus

#pragma once

#include "webhook/event.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace reelvane::eventbus {
class ChannelBus;
class Inbox;
} // namespace reelvane::eventbus

namespace reelvane::webhook {

class Dispatcher;

// The type of the bus message that says the durable queue has been paused; its data may carry a
// "reason". Whatever publishes it reaches the webhooks that ask for "queue_paused".
inline constexpr std::string_view kQueuePausedMessage = "queue_paused";

// Turns bus messages, in order, into webhook events: a task that has completed and whose
// download has ended (so its local file is known), a task that failed (each once per time it
// gets there), every batch end and every queue pause. Not thread-safe; the feed's thread owns it.
class EventReader {
public:
    // The task's prompt, provider, model and local file, read from the store.
    using TaskLookup = std::function<std::optional<Event>(const std::string& taskId)>;

    explicit EventReader(TaskLookup lookup) : lookup_(std::move(lookup)) {}
    std::optional<Event> observe(std::string_view messageJson);

private:
    TaskLookup lookup_;
    std::map<std::string, std::string, std::less<>> announced_;
};

// Reads the bus on a thread of its own and hands each event to the dispatcher. Ends when the bus
// closes.
class Feed {
public:
    Feed(std::shared_ptr<eventbus::ChannelBus> bus, std::shared_ptr<Dispatcher> dispatcher,
         EventReader::TaskLookup lookup);
    ~Feed();
    Feed(const Feed&) = delete;
    Feed& operator=(const Feed&) = delete;

private:
    std::shared_ptr<eventbus::ChannelBus> bus_;
    std::shared_ptr<Dispatcher> dispatcher_;
    std::shared_ptr<eventbus::Inbox> inbox_;
    EventReader reader_;
    std::thread thread_;
};

} // namespace reelvane::webhook

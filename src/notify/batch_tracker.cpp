/*
 * Follows batches from two sides: Track() registers tasks and counts those already ended, while
 * the reader thread feeds in updates from the bus. Both paths meet in reached(), where the mutex
 * guards the shared book. When a batch's last task ends, its summary is published on the same bus.
 */
#include "notify/batch_tracker.h"

#include "eventbus/bus_message.h"
#include "eventbus/channel_bus.h"
#include "support/logger.h"

namespace reelvane::notify {

// The thread uses the other members at once, so reader_ must stay the last one declared.
BatchTracker::BatchTracker(std::shared_ptr<eventbus::ChannelBus> bus, StatusLookup lookup)
    : bus_(std::move(bus)), lookup_(std::move(lookup)), inbox_(bus_->Subscribe()),
      reader_([this] { readUpdates(); }) {}

// Unsubscribing comes before the join, because the reader leaves its loop only when receive()
// gives nothing.
BatchTracker::~BatchTracker() {
    bus_->Unsubscribe(inbox_);
    if (reader_.joinable())
        reader_.join();
}

void BatchTracker::Track(const std::vector<std::string>& taskIds) {
    if (taskIds.size() < 2)
        return;
    {
        // Registering before the lookups closes a gap: a task ending in between is seen by the
        // reader or the lookup. If both see it, the book counts it once.
        std::lock_guard lock(mu_);
        book_.add(taskIds);
    }
    // Updates published from here on are read by the thread; what happened before is stored.
    for (const auto& id : taskIds)
        if (auto status = lookup_ ? lookup_(id) : std::nullopt)
            reached(id, *status);
}

void BatchTracker::reached(const std::string& taskId, const std::string& status) {
    std::optional<BatchEnd> end;
    {
        std::lock_guard lock(mu_);
        end = book_.reached(taskId, status);
    }
    // The lock is already released here, so publishing never happens while mu_ is held.
    if (!end)
        return;
    log::info("批量任务已结束", {{"count", end->total},
                                 {"completed", end->completed},
                                 {"failed", end->failed},
                                 {"cancelled", end->cancelled}});
    bus_->Publish(encodeBatchFinished(*end));
}

void BatchTracker::readUpdates() {
    while (auto message = inbox_->receive()) {
        const auto read = eventbus::readBusMessage(**message);
        if (!read || read->type != "task_update")
            continue;
        const std::string id = read->text("id");
        const std::string status = read->text("status");
        if (!id.empty() && !status.empty())
            reached(id, status);
    }
    bus_->Unsubscribe(inbox_);
}

std::shared_ptr<BatchTracker> NewBatchTracker(std::shared_ptr<eventbus::ChannelBus> bus,
                                              BatchTracker::StatusLookup lookup) {
    return std::make_shared<BatchTracker>(std::move(bus), std::move(lookup));
}

} // namespace reelvane::notify

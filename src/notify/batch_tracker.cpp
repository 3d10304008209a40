/*
 * Learns of ended tasks from two sources: bus messages read on a background thread and stored
 * statuses looked up by Track(). Both feed reached(), where the book, guarded by mu_, counts a
 * task once and yields a batch's end to a single caller, which publishes it.
 */
#include "notify/batch_tracker.h"

#include "eventbus/channel_bus.h"
#include "support/logger.h"

#include <boost/json.hpp>

namespace reelvane::notify {

namespace json = boost::json;

// The thread starts while the object is still being built. reader_ is declared last, so the lock,
// the book and the inbox exist before readUpdates() uses them; keep that order.
BatchTracker::BatchTracker(std::shared_ptr<eventbus::ChannelBus> bus, StatusLookup lookup)
    : bus_(std::move(bus)), lookup_(std::move(lookup)), inbox_(bus_->Subscribe()),
      reader_([this] { readUpdates(); }) {}

BatchTracker::~BatchTracker() {
    // Has to precede the join, which waits until receive() gives nothing and readUpdates() leaves
    // its loop.
    bus_->Unsubscribe(inbox_);
    if (reader_.joinable())
        reader_.join();
}

void BatchTracker::Track(const std::vector<std::string>& taskIds) {
    if (taskIds.size() < 2)
        return;
    {
        std::lock_guard lock(mu_);
        // Added before the lookups: a task ending in between may then be reported by both sources,
        // and the book ignores the second report. The other way round it could be missed by both.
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
        // Covers the book only, so logging and publishing never hold up the other thread.
        std::lock_guard lock(mu_);
        end = book_.reached(taskId, status);
    }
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
        boost::system::error_code ec;
        // The error code keeps malformed text from throwing, which would end the whole program
        // from this thread.
        const json::value doc = json::parse(**message, ec);
        if (ec || !doc.is_object())
            continue;
        const auto* type = doc.get_object().if_contains("type");
        const auto* data = doc.get_object().if_contains("data");
        if (!type || *type != "task_update" || !data || !data->is_object())
            continue;
        const auto* id = data->get_object().if_contains("id");
        const auto* status = data->get_object().if_contains("status");
        if (id && id->is_string() && status && status->is_string())
            reached(std::string(id->get_string()), std::string(status->get_string()));
    }
    bus_->Unsubscribe(inbox_);
}

std::shared_ptr<BatchTracker> NewBatchTracker(std::shared_ptr<eventbus::ChannelBus> bus,
                                              BatchTracker::StatusLookup lookup) {
    return std::make_shared<BatchTracker>(std::move(bus), std::move(lookup));
}

} // namespace reelvane::notify

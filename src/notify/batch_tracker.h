#pragma once

#include "notify/batch_book.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace reelvane::eventbus {
class ChannelBus;
class Inbox;
} // namespace reelvane::eventbus

namespace reelvane::notify {

// Announces on the bus when every task created by one batch request has ended. Reads the task
// updates of the bus on a thread of its own, which ends when the bus closes.
class BatchTracker {
public:
    // The stored status of a task, none when it cannot be read.
    using StatusLookup = std::function<std::optional<std::string>(const std::string& taskId)>;

    BatchTracker(std::shared_ptr<eventbus::ChannelBus> bus, StatusLookup lookup);
    ~BatchTracker();
    BatchTracker(const BatchTracker&) = delete;
    BatchTracker& operator=(const BatchTracker&) = delete;

    // Follows the tasks of one batch request. Fewer than two tasks make no batch worth telling.
    // Tasks that ended before this call (a refused submission, an image made at once) are
    // counted from their stored status.
    void Track(const std::vector<std::string>& taskIds);

private:
    void readUpdates();
    void reached(const std::string& taskId, const std::string& status);

    std::shared_ptr<eventbus::ChannelBus> bus_;
    StatusLookup lookup_;
    std::mutex mu_;
    BatchBook book_;
    std::shared_ptr<eventbus::Inbox> inbox_;
    std::thread reader_;
};

std::shared_ptr<BatchTracker> NewBatchTracker(std::shared_ptr<eventbus::ChannelBus> bus,
                                              BatchTracker::StatusLookup lookup);

} // namespace reelvane::notify

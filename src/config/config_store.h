#pragma once

#include "config/config.h"

#include <functional>
#include <memory>
#include <mutex>

namespace reelvane::config {

// Holds the current settings as an immutable snapshot. Readers take the snapshot at each use and
// keep it for the rest of that use; a writer copies, edits and publishes a new one.
class ConfigStore {
public:
    explicit ConfigStore(Config initial)
        : current_(std::make_shared<const Config>(std::move(initial))) {}

    std::shared_ptr<const Config> snapshot() const {
        std::lock_guard lock(mutex_);
        return current_;
    }

    // Runs `edit` on a copy of the current settings under the writers' lock and publishes the
    // copy when `edit` succeeds. Readers never see a half-edited record.
    Status update(const std::function<Status(Config&)>& edit) {
        std::lock_guard writer(writeMutex_);
        Config copy = *snapshot();
        if (auto st = edit(copy); !st)
            return st;
        auto next = std::make_shared<const Config>(std::move(copy));
        std::lock_guard lock(mutex_);
        current_ = std::move(next);
        return {};
    }

private:
    mutable std::mutex mutex_;
    std::mutex writeMutex_;
    std::shared_ptr<const Config> current_;
};

} // namespace reelvane::config

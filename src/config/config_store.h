#pragma once

#include "config/config.h"

#include <functional>
#include <memory>
#include <mutex>

namespace reelvane::config {

// Holds the current settings as an immutable snapshot. Readers take the snapshot at each use and
// keep it for the rest of that use; a writer copies, edits and publishes a new one.
//
// A run may lay values of its own over the saved settings (the demo mode's gateway addresses).
// Readers see the result; writers edit the saved layer, so what they write to config.yaml never
// holds those values, and the override is laid over every edited record again.
class ConfigStore {
public:
    using Override = std::function<void(Config&)>;

    explicit ConfigStore(Config saved, Override runOverride = {})
        : override_(std::move(runOverride)),
          saved_(std::make_shared<const Config>(std::move(saved))), current_(effective(saved_)) {}

    // The settings in effect for this run.
    std::shared_ptr<const Config> snapshot() const {
        std::lock_guard lock(mutex_);
        return current_;
    }

    // The settings as the user keeps them, without this run's override.
    std::shared_ptr<const Config> saved() const {
        std::lock_guard lock(mutex_);
        return saved_;
    }

    bool hasRunOverride() const { return static_cast<bool>(override_); }

    // Runs `edit` on a copy of the saved settings under the writers' lock and publishes the copy
    // (with the run's override laid over it) when `edit` succeeds. Readers never see a
    // half-edited record.
    Status update(const std::function<Status(Config&)>& edit) {
        std::lock_guard writer(writeMutex_);
        Config copy = *saved();
        TRY(edit(copy));
        auto nextSaved = std::make_shared<const Config>(std::move(copy));
        auto next = effective(nextSaved);
        std::lock_guard lock(mutex_);
        saved_ = std::move(nextSaved);
        current_ = std::move(next);
        return {};
    }

private:
    std::shared_ptr<const Config> effective(const std::shared_ptr<const Config>& saved) const {
        if (!override_)
            return saved;
        Config layered = *saved;
        override_(layered);
        return std::make_shared<const Config>(std::move(layered));
    }

    Override override_;
    mutable std::mutex mutex_;
    std::mutex writeMutex_;
    std::shared_ptr<const Config> saved_;
    std::shared_ptr<const Config> current_;
};

} // namespace reelvane::config

/*
 * Keeps one slot per key with two flags, waiting and running, under one mutex. A job goes through
 * reserve, started and finished, or through reserve and released. Whichever call clears the last
 * flag erases the slot, so has needs only to look for the key.
 */
#include "queue/job_registry.h"

namespace reelvane::queue {

bool JobRegistry::reserve(const std::string& key, bool fromRunningJob) {
    std::lock_guard lock(mu_);
    Slot& slot = slots_[key];
    if (slot.waiting || (slot.running && !fromRunningJob))
        return false;
    slot.waiting = true;
    return true;
}

void JobRegistry::started(const std::string& key) {
    std::lock_guard lock(mu_);
    Slot& slot = slots_[key];
    slot.waiting = false;
    slot.running = true;
}

void JobRegistry::finished(const std::string& key) {
    std::lock_guard lock(mu_);
    const auto it = slots_.find(key);
    if (it == slots_.end())
        return;
    // If the job queued its successor while running, waiting is still true and the slot stays to
    // block duplicates.
    it->second.running = false;
    if (!it->second.waiting)
        slots_.erase(it);
}

void JobRegistry::released(const std::string& key) {
    std::lock_guard lock(mu_);
    const auto it = slots_.find(key);
    if (it == slots_.end())
        return;
    it->second.waiting = false;
    if (!it->second.running)
        slots_.erase(it);
}

bool JobRegistry::has(const std::string& key) const {
    std::lock_guard lock(mu_);
    return slots_.contains(key);
}

void JobRegistry::clear() {
    std::lock_guard lock(mu_);
    slots_.clear();
}

} // namespace reelvane::queue

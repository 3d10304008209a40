#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace reelvane::queue {

// Which tasks have a job of a kind waiting or running, so that one task never has two polls or
// two downloads at once. A running job may queue its own successor (a poll chain does), but
// nobody else may add a second job for the same task and kind.
class JobRegistry {
public:
    // Reserves the slot of `key`. Refused when a job of that key is waiting, or running and the
    // caller is not that job itself.
    bool reserve(const std::string& key, bool fromRunningJob);
    // A reserved job left the queue to run.
    void started(const std::string& key);
    // A running job returned.
    void finished(const std::string& key);
    // A reserved job left the queue without running (dropped or removed).
    void released(const std::string& key);

    bool has(const std::string& key) const;
    void clear();

private:
    struct Slot {
        bool waiting = false;
        bool running = false;
    };
    mutable std::mutex mu_;
    std::unordered_map<std::string, Slot> slots_;
};

} // namespace reelvane::queue

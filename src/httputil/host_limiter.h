#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

namespace reelvane::httputil {

// Caps the requests in flight per origin (scheme, host and port), so that a burst of work queues
// here instead of hammering one gateway. The cap is read at each acquisition, so a changed
// setting applies to the next request; a cap below 1 counts as 1.
class HostLimiter {
public:
    explicit HostLimiter(std::function<int()> limit);

    // Held for the duration of one exchange.
    class Slot {
    public:
        Slot(HostLimiter* owner, std::string origin) : owner_(owner), origin_(std::move(origin)) {}
        ~Slot() {
            if (owner_)
                owner_->release(origin_);
        }
        Slot(Slot&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr)), origin_(std::move(other.origin_)) {}
        Slot& operator=(Slot&&) = delete;

    private:
        HostLimiter* owner_;
        std::string origin_;
    };

    // Waits for a free slot for `origin`; nothing when `token` is stopped first.
    std::optional<Slot> acquire(std::stop_token token, const std::string& origin);

    // Requests in flight against `origin` now.
    int inFlight(const std::string& origin) const;

    // The gateway at `origin` asked to be left alone for `pause` (a 429 or 503 with
    // Retry-After). Requests still go through; work that can wait (the queue's sending) asks
    // heldFor. A shorter hold never cuts a longer one short.
    void hold(const std::string& origin, std::chrono::milliseconds pause);
    // How much of the hold on `origin` is left; zero when none.
    std::chrono::milliseconds heldFor(const std::string& origin) const;

private:
    void release(const std::string& origin);

    std::function<int()> limit_;
    mutable std::mutex mutex_;
    std::condition_variable_any freed_;
    std::map<std::string, int> active_;
    std::map<std::string, std::chrono::steady_clock::time_point> heldUntil_;
};

// "scheme://host:port" of an address, lower case, with the scheme's default port filled in;
// empty when the address cannot be parsed.
std::string originOf(const std::string& url);

} // namespace reelvane::httputil

/*
 * Counts running exchanges per origin under one mutex and makes callers wait while an origin is at
 * its cap. acquire hands out a Slot whose destructor calls release, so the limiter must outlive
 * its slots. Holds are kept in a separate map and are only reported, so they never block acquire.
 */
#include "httputil/host_limiter.h"

#include "httputil/connection_pool.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace reelvane::httputil {

HostLimiter::HostLimiter(std::function<int()> limit) : limit_(std::move(limit)) {}

std::optional<HostLimiter::Slot> HostLimiter::acquire(std::stop_token token,
                                                      const std::string& origin) {
    std::unique_lock lock(mutex_);
    // The predicate runs with mutex_ held, so limit_ must not call back into this object. It is
    // asked again at each wake-up of a waiter.
    const bool got = freed_.wait(lock, token, [&] {
        const int cap = std::max(1, limit_ ? limit_() : 1);
        return active_[origin] < cap;
    });
    if (!got)
        return std::nullopt;
    ++active_[origin];
    return Slot(this, origin);
}

int HostLimiter::inFlight(const std::string& origin) const {
    std::lock_guard lock(mutex_);
    const auto it = active_.find(origin);
    return it == active_.end() ? 0 : it->second;
}

void HostLimiter::hold(const std::string& origin, std::chrono::milliseconds pause) {
    const auto until = std::chrono::steady_clock::now() + pause;
    std::lock_guard lock(mutex_);
    auto& held = heldUntil_[origin];
    held = std::max(held, until);
}

std::chrono::milliseconds HostLimiter::heldFor(const std::string& origin) const {
    std::lock_guard lock(mutex_);
    const auto it = heldUntil_.find(origin);
    if (it == heldUntil_.end())
        return {};
    const auto left = it->second - std::chrono::steady_clock::now();
    // Rounded up, so 0.4 ms left reads as 1 ms and not as no hold.
    return left > left.zero() ? std::chrono::ceil<std::chrono::milliseconds>(left)
                              : std::chrono::milliseconds{};
}

void HostLimiter::release(const std::string& origin) {
    {
        std::lock_guard lock(mutex_);
        if (--active_[origin] <= 0)
            active_.erase(origin);
    }
    // Waiters share one condition variable whatever their origin; waking just one could pick a
    // waiter for another origin and leave the freed slot unused.
    freed_.notify_all();
}

std::string originOf(const std::string& url) {
    ensureCurlInitialised();
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return {};
    auto part = [&](CURLUPart which, unsigned flags) {
        char* value = nullptr;
        if (curl_url_get(parsed.get(), which, &value, flags) != CURLUE_OK || !value)
            return std::string();
        std::string out = value;
        curl_free(value);
        std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
        return out;
    };
    return part(CURLUPART_SCHEME, 0) + "://" + part(CURLUPART_HOST, 0) + ":" +
           part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

} // namespace reelvane::httputil

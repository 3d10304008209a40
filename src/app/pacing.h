#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace reelvane::app {

// Spreads `count` jobs evenly over `window`, the first one `first` from now; a small count still
// starts no faster than kMinPerSecond jobs a second.
class Pacing {
public:
    static constexpr double kMinPerSecond = 20;

    Pacing(std::chrono::milliseconds first, std::int64_t count, std::chrono::seconds window)
        : first_(first),
          perSecond_(std::max(kMinPerSecond,
                              double(count) / double(std::max<std::int64_t>(window.count(), 1)))) {}

    // The delay of the n-th job (from 0), counted from the start of the spread.
    std::chrono::milliseconds delayOf(std::size_t n) const {
        return first_ + std::chrono::milliseconds(std::int64_t(double(n) * 1000.0 / perSecond_));
    }

    // The same from now, once `elapsed` of the spread has gone by (the walk that queues the jobs
    // takes time too); never less than nothing.
    std::chrono::milliseconds delayOf(std::size_t n, std::chrono::milliseconds elapsed) const {
        return std::max(delayOf(n) - elapsed, std::chrono::milliseconds(0));
    }

private:
    std::chrono::milliseconds first_;
    double perSecond_;
};

} // namespace reelvane::app

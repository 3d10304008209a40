#pragma once

#include "notify/notice.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace reelvane::notify {

// The text of one notice that stands for `events` (in arrival order, at least one).
Notice summarise(const std::vector<NoticeEvent>& events);

// Lets at most one notice through per interval. An event that comes while the interval of the
// last notice still runs waits; everything that waited comes out as one summary when it ends.
// Not thread-safe: one owner drives it with its own clock readings.
class NoticeLimiter {
public:
    using Clock = std::chrono::steady_clock;

    explicit NoticeLimiter(std::chrono::milliseconds interval = std::chrono::seconds(1))
        : interval_(interval) {}

    // The notice to show now, or none when the event has to wait for due().
    std::optional<Notice> push(NoticeEvent event, Clock::time_point now);
    // The summary of what waited, once `now` has reached due(); else none.
    std::optional<Notice> flush(Clock::time_point now);
    // When the waiting events may come out; none when nothing waits.
    std::optional<Clock::time_point> due() const;

private:
    Notice emit(const std::vector<NoticeEvent>& events, Clock::time_point now);

    std::chrono::milliseconds interval_;
    std::optional<Clock::time_point> lastShown_;
    std::vector<NoticeEvent> waiting_;
    std::uint64_t shown_ = 0;
};

} // namespace reelvane::notify

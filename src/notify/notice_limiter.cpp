/*
 * Merges events into notices and spaces them out in time. push() either emits at once or stores
 * the event, and flush() later emits what was stored as one summary. Both go through emit(), which
 * restarts the interval and numbers the notice. The owner must call flush() at due(), since
 * nothing here runs a timer.
 */
#include "notify/notice_limiter.h"

#include <fmt/format.h>

namespace reelvane::notify {

namespace {

constexpr const char* kTitle = "Reelvane";

std::string batchLine(const NoticeEvent& e) {
    std::string line = fmt::format("批量任务已结束：{} 个完成，{} 个失败", e.completed, e.failed);
    if (e.cancelled > 0)
        line += fmt::format("，{} 个已取消", e.cancelled);
    return line;
}

} // namespace

// Task events are counted, while each batch gets its own line. Two completions and one failure
// give two counted lines; a lone failure shows its reason instead.
Notice summarise(const std::vector<NoticeEvent>& events) {
    using Kind = NoticeEvent::Kind;
    int completed = 0, failed = 0, tasks = 0;
    const NoticeEvent* lastFailure = nullptr;
    std::vector<std::string> batchLines;
    std::string onlyTask;
    bool budget = false;
    for (const auto& e : events) {
        if (e.kind == Kind::BatchEnded) {
            batchLines.push_back(batchLine(e));
            continue;
        }
        if (e.kind == Kind::BudgetReached) {
            budget = true;
            continue;
        }
        ++tasks;
        onlyTask = e.taskId;
        if (e.kind == Kind::TaskCompleted) {
            ++completed;
        } else {
            ++failed;
            // Points into `events`, which outlives its use below.
            lastFailure = &e;
        }
    }

    std::vector<std::string> lines;
    if (completed == 1 && tasks == 1)
        lines.emplace_back("任务已完成");
    else if (completed > 0)
        lines.push_back(fmt::format("{} 个任务已完成", completed));
    if (failed == 1 && tasks == 1)
        lines.push_back(lastFailure->error.empty()
                            ? "任务失败"
                            : fmt::format("任务失败：{}", lastFailure->error));
    else if (failed > 0)
        lines.push_back(fmt::format("{} 个任务失败", failed));
    lines.insert(lines.end(), batchLines.begin(), batchLines.end());
    if (budget)
        lines.emplace_back("已达今日预算，队列已暂停");

    Notice n;
    n.title = kTitle;
    for (const auto& line : lines)
        n.body += (n.body.empty() ? "" : "\n") + line;
    // A click can open a task only if the notice stands for that one task; a budget line beside it
    // does not change this.
    if (tasks == 1 && batchLines.empty())
        n.taskId = onlyTask;
    return n;
}

std::optional<Notice> NoticeLimiter::push(NoticeEvent event, Clock::time_point now) {
    // While anything waits, a new event joins it even if the interval has passed, so it cannot
    // overtake older ones. With a one-second interval and a notice at 0 s, events at 0.3 s and 0.6
    // s come out together at 1 s.
    if (waiting_.empty() && (!lastShown_ || now - *lastShown_ >= interval_))
        return emit({std::move(event)}, now);
    waiting_.push_back(std::move(event));
    return std::nullopt;
}

std::optional<Notice> NoticeLimiter::flush(Clock::time_point now) {
    const auto at = due();
    if (!at || now < *at)
        return std::nullopt;
    auto events = std::move(waiting_);
    // A moved-from vector has an unspecified state, so it is cleared before reuse.
    waiting_.clear();
    return emit(events, now);
}

std::optional<NoticeLimiter::Clock::time_point> NoticeLimiter::due() const {
    if (waiting_.empty())
        return std::nullopt;
    return lastShown_ ? *lastShown_ + interval_ : Clock::time_point{};
}

Notice NoticeLimiter::emit(const std::vector<NoticeEvent>& events, Clock::time_point now) {
    lastShown_ = now;
    Notice n = summarise(events);
    n.id = fmt::format("notice-{}", ++shown_);
    return n;
}

} // namespace reelvane::notify

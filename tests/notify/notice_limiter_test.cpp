/*
 * Drives the notice limiter with made-up times and checks which notices come out, when, and with
 * what text. A run is a list of steps, each pushing an event or firing the timer, and the notices
 * are gathered and compared with the wanted list. The first event shows at once; those that follow
 * within the second wait and come out together. As no real clock is read, nothing sleeps and the
 * results do not depend on the machine's speed.
 */
#include "notify/notice_limiter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace reelvane::notify;
using namespace std::chrono_literals;
using Kind = NoticeEvent::Kind;

namespace {

NoticeEvent done(std::string id) {
    return {.kind = Kind::TaskCompleted, .taskId = std::move(id)};
}
NoticeEvent failed(std::string id, std::string error = {}) {
    return {.kind = Kind::TaskFailed, .taskId = std::move(id), .error = std::move(error)};
}
NoticeEvent batch(int completed, int failed, int cancelled = 0) {
    return {
        .kind = Kind::BatchEnded, .completed = completed, .failed = failed, .cancelled = cancelled};
}

// One step of a run: at `ms`, either an event arrives or (without one) the limiter's timer fires.
struct Step {
    // Counted from the start of the run, not from the step before.
    int ms;
    std::optional<NoticeEvent> event;
};

// A notice as it came out, with the time of the step that released it. The comparison and PrintTo
// let the test framework compare whole lists and print readable differences.
struct Shown {
    int ms;
    std::string body;
    std::string taskId;
    friend bool operator==(const Shown&, const Shown&) = default;
    friend void PrintTo(const Shown& s, std::ostream* os) {
        *os << s.ms << " [" << s.body << "] " << s.taskId;
    }
};

// Plays the steps on a fresh limiter, so cases share no state. A step with an event goes to push
// and one without goes to flush; either may give a notice, which is stamped with that step's time.
std::vector<Shown> run(const std::vector<Step>& steps) {
    NoticeLimiter limiter(1000ms);
    const NoticeLimiter::Clock::time_point start{};
    std::vector<Shown> shown;
    std::vector<std::string> ids;
    for (const auto& step : steps) {
        const auto now = start + std::chrono::milliseconds(step.ms);
        auto notice = step.event ? limiter.push(*step.event, now) : limiter.flush(now);
        if (notice) {
            EXPECT_EQ(notice->title, "Reelvane");
            ids.push_back(notice->id);
            shown.push_back({step.ms, notice->body, notice->taskId});
        }
    }
    // std::unique finds only neighbouring duplicates, so the ids are sorted first.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "every notice has its own id";
    return shown;
}

} // namespace

TEST(NoticeLimiter, AtMostOneNoticePerSecondWithBurstsSummarised) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<Shown> want;
    };
    // t0 comes at 0 ms and t1 to t11 at 10 to 110 ms. The timer then fires at 999, 1000 and 1001
    // ms: the first is too early, the second releases all eleven, and the third finds nothing.
    std::vector<Step> burst{{0, done("t0")}};
    for (int i = 1; i < 12; ++i)
        burst.push_back({10 * i, done("t" + std::to_string(i))});
    burst.push_back({999, std::nullopt});
    burst.push_back({1000, std::nullopt});
    burst.push_back({1001, std::nullopt});

    // A summary has one line for each kind and an empty task id, as it stands for several tasks.
    // In the mixed case, b gives one completion, c, d and e give three failures, and the batch end
    // adds its own line, while a was already shown. A single waiting event is not summarised and
    // keeps its id.
    const std::vector<Case> cases = {
        {"a lone completion names its task", {{0, done("a")}}, {{0, "任务已完成", "a"}}},
        {"a lone failure gives the reason",
         {{0, failed("a", "内容违规")}},
         {{0, "任务失败：内容违规", "a"}}},
        {"events a second apart each show at once",
         {{0, done("a")}, {1000, failed("b")}, {2500, done("c")}},
         {{0, "任务已完成", "a"}, {1000, "任务失败", "b"}, {2500, "任务已完成", "c"}}},
        {"a burst: the first at once, the other eleven as one summary when the second ends",
         burst,
         {{0, "任务已完成", "t0"}, {1000, "11 个任务已完成", ""}}},
        {"one waiting event keeps its own text and task",
         {{0, done("a")}, {300, failed("b", "超时")}, {1200, std::nullopt}},
         {{0, "任务已完成", "a"}, {1200, "任务失败：超时", "b"}}},
        {"mixed kinds: one line each",
         {{0, done("a")},
          {100, done("b")},
          {200, failed("c")},
          {300, failed("d")},
          {400, failed("e")},
          {500, batch(2, 3)},
          {1000, std::nullopt}},
         {{0, "任务已完成", "a"},
          {1000, "1 个任务已完成\n3 个任务失败\n批量任务已结束：2 个完成，3 个失败", ""}}},
        {"a batch end with cancelled tasks",
         {{0, batch(18, 2, 1)}},
         {{0, "批量任务已结束：18 个完成，2 个失败，1 个已取消", ""}}},
        {"an event while others wait joins them even after the second",
         {{0, done("a")}, {500, done("b")}, {1500, done("c")}, {1500, std::nullopt}},
         {{0, "任务已完成", "a"}, {1500, "2 个任务已完成", ""}}},
        {"after a summary the next second is counted from it",
         {{0, done("a")},
          {100, done("b")},
          {1000, std::nullopt},
          {1500, done("c")},
          {2000, std::nullopt}},
         {{0, "任务已完成", "a"}, {1000, "任务已完成", "b"}, {2000, "任务已完成", "c"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.steps), c.want);
    }
}

TEST(NoticeLimiter, DueTellsWhenTheWaitingEventsMayComeOut) {
    NoticeLimiter limiter(1000ms);
    const NoticeLimiter::Clock::time_point t0{};
    EXPECT_FALSE(limiter.due());
    ASSERT_TRUE(limiter.push(done("a"), t0));
    EXPECT_FALSE(limiter.due()) << "nothing waits";
    EXPECT_FALSE(limiter.push(done("b"), t0 + 200ms));
    // Counted from the notice shown at t0, not from b's arrival at 200 ms, which would give 1200
    // ms.
    EXPECT_EQ(limiter.due(), t0 + 1000ms);
    // The limit is inclusive: 999 ms is too early and 1000 ms is enough. The early flush must keep
    // b waiting for the next one.
    EXPECT_FALSE(limiter.flush(t0 + 999ms));
    EXPECT_TRUE(limiter.flush(t0 + 1000ms));
    EXPECT_FALSE(limiter.due());
    EXPECT_FALSE(limiter.flush(t0 + 5000ms)) << "nothing left";
}

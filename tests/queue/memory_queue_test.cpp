/*
 * Exercises the in-memory job queue through its public calls: handlers are registered per task
 * type, jobs go in either directly or with a delay, and workers run them after Start. Direct jobs
 * enter a bounded ready queue, while delayed ones wait in a pool that a periodic tick empties as
 * they come due. The tests record what the handlers saw, wait for it by polling, and compare
 * order, timing, losses and log lines. Many use a single worker, because run order is predictable
 * only then.
 */
#include "queue/memory_queue.h"
#include "queue/payload.h"

#include "log_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

using namespace reelvane;
using namespace reelvane::queue;
using namespace std::chrono_literals;
using reelvane::testutil::LogCapture;
using reelvane::testutil::waitUntil;
using Clock = std::chrono::steady_clock;

namespace {

// Records the payloads a handler saw, in order, with the moment each job started.
struct Recorder {
    // One lock covers both vectors, so entry i of each belongs to the same job, and once count()
    // returns n there are n start times to read as well.
    std::mutex mu;
    std::vector<std::string> payloads;
    std::vector<Clock::time_point> times;

    Handler handler() {
        return [this](std::stop_token, std::string_view payload) -> Status {
            std::lock_guard lock(mu);
            // The payload arrives as a view, so its text is copied here to outlast the job.
            payloads.emplace_back(payload);
            times.push_back(Clock::now());
            return {};
        };
    }
    std::size_t count() {
        std::lock_guard lock(mu);
        return payloads.size();
    }
    std::vector<std::string> seen() {
        // Returns a copy made under the lock, so the caller can compare it while workers are still
        // recording.
        std::lock_guard lock(mu);
        return payloads;
    }
};

// A short tick keeps the tests quick, since a delayed job can start only after a tick has found it
// due.
MemoryQueueOptions fastTick(std::chrono::milliseconds tick = 20ms) {
    return {.tick = tick};
}

} // namespace

TEST(MemoryQueue, ReadyJobsRunInEnqueueOrderThenPoolJobsInPoolOrder) {
    LogCapture logs;
    auto queue = NewMemoryQueue(100, fastTick());
    Recorder rec;
    queue->RegisterHandler(TaskTypePoll, rec.handler());
    std::vector<std::string> want;
    // Everything is enqueued before Start, so no job can run early. The two kinds are interleaved
    // on purpose: the expected order puts all ten ready jobs first although each delayed one was
    // added before its partner.
    for (int i = 0; i < 10; ++i) {
        queue->EnqueueIn(TaskTypePoll, "delayed-" + std::to_string(i), 0s);
        queue->Enqueue(TaskTypePoll, "ready-" + std::to_string(i));
        want.push_back("ready-" + std::to_string(i));
    }
    for (int i = 0; i < 10; ++i)
        want.push_back("delayed-" + std::to_string(i));
    // Waiting jobs of both kinds count: 10 ready and 10 in the pool.
    EXPECT_EQ(queue->PendingCount(), 20u);

    queue->Start(1);
    ASSERT_TRUE(waitUntil([&] { return rec.count() == 20; }));
    EXPECT_EQ(rec.seen(), want);
    queue->Stop();
    EXPECT_EQ(logs.count("level=INFO msg=内存队列已启动 workers=1"), 1);
}

TEST(MemoryQueue, ZeroDelayWaitsForTheNextTick) {
    auto queue = NewMemoryQueue(10, fastTick(200ms));
    Recorder rec;
    queue->RegisterHandler(TaskTypePoll, rec.handler());
    // Taken before Start, so the first tick cannot fall earlier than 200 ms after this moment and
    // the lower bound holds however slowly the threads start.
    const auto started = Clock::now();
    queue->Start(1);
    queue->EnqueueIn(TaskTypePoll, "x", 0s);
    ASSERT_TRUE(waitUntil([&] { return rec.count() == 1; }));
    EXPECT_GE(rec.times[0] - started, 200ms);
}

// The production tick: a job 2 s ahead runs once it is due, at most one tick late.
TEST(MemoryQueue, DelayedJobRunsAfterItsDelayWithinOneTickMore) {
    auto queue = NewMemoryQueue(10);
    Recorder rec;
    queue->RegisterHandler(TaskTypeDownload, rec.handler());
    queue->Start(5);
    const auto enqueued = Clock::now();
    queue->EnqueueIn(TaskTypeDownload, "x", 2s);
    ASSERT_TRUE(waitUntil([&] { return rec.count() == 1; }));
    const auto waited = rec.times[0] - enqueued;
    EXPECT_GE(waited, 2s);
    // The 3 s are the 2 s delay plus one tick of 1 s; the remaining 800 ms only absorb scheduling.
    EXPECT_LE(waited, 3s + 800ms) << "slack for a loaded machine";
}

// More jobs come due than the ready queue holds: the rest follow as the workers make room, not a
// tick later each.
TEST(MemoryQueue, ABacklogLargerThanTheReadyQueueRunsAtTheWorkersPace) {
    auto queue = NewMemoryQueue(2, fastTick(1s));
    Recorder rec;
    queue->RegisterHandler(TaskTypePoll, rec.handler());
    queue->Start(1);
    for (int i = 0; i < 8; ++i)
        queue->EnqueueIn(TaskTypePoll, std::to_string(i), 0s);
    const auto enqueued = Clock::now();
    ASSERT_TRUE(waitUntil([&] { return rec.count() == 8; }));
    // With room for two jobs, moving them on ticks alone would need 8 / 2 = 4 ticks of 1 s. Under
    // 2 s leaves time for the first tick and then demands refilling between ticks.
    EXPECT_LT(rec.times.back() - enqueued, 2s) << "one tick per two jobs would take four";
    EXPECT_EQ(rec.seen(), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7"}));
}

TEST(MemoryQueue, DelayedJobsLeaveThePoolAsEachBecomesDue) {
    auto queue = NewMemoryQueue(10, fastTick());
    Recorder rec;
    queue->RegisterHandler(TaskTypePoll, rec.handler());
    queue->Start(1);
    const auto enqueued = Clock::now();
    // Added out of order, so the expected 1, 2, 3 can come only from the due times and not from
    // the order of insertion.
    queue->EnqueueIn(TaskTypePoll, "3", 300ms);
    queue->EnqueueIn(TaskTypePoll, "1", 100ms);
    queue->EnqueueIn(TaskTypePoll, "2", 200ms);
    ASSERT_TRUE(waitUntil([&] { return rec.count() == 3; }));
    EXPECT_EQ(rec.seen(), (std::vector<std::string>{"1", "2", "3"}));
    // Job i must not start before its own delay: 100 ms for i = 0, 200 ms for i = 1, 300 ms for i
    // = 2.
    for (int i = 0; i < 3; ++i)
        EXPECT_GE(rec.times[i] - enqueued, 100ms * (i + 1));
}

TEST(MemoryQueue, FullReadyQueueDropsTheNewJobButDelaysDueJobsWithoutLoss) {
    LogCapture logs;
    auto queue = NewMemoryQueue(2, fastTick(10ms));
    Recorder rec;
    queue->RegisterHandler(TaskTypePoll, rec.handler());
    queue->RegisterHandler(TaskTypeDownload, rec.handler());
    // No worker runs yet, so "a" and "b" fill both places and the third job finds no room. It has
    // a recording handler as well, so it would show up in the list below if it had been kept.
    queue->Enqueue(TaskTypePoll, "a");
    queue->Enqueue(TaskTypePoll, "b");
    queue->Enqueue(TaskTypeDownload, "dropped");
    EXPECT_EQ(logs.count("level=WARN msg=队列已满，任务被丢弃 type=task:download"), 1);
    EXPECT_EQ(queue->PendingCount(), 2u);

    // Five due jobs squeeze through a ready queue of two: none lost, pool order kept.
    for (int i = 1; i <= 5; ++i)
        queue->EnqueueIn(TaskTypePoll, "p" + std::to_string(i), 0s);
    queue->Start(1);
    ASSERT_TRUE(waitUntil([&] { return rec.count() == 7; }));
    EXPECT_EQ(rec.seen(), (std::vector<std::string>{"a", "b", "p1", "p2", "p3", "p4", "p5"}));
    queue->Stop();
    // Still one warning after the run: the due jobs waited for room and were not reported as
    // dropped.
    EXPECT_EQ(logs.count("level=WARN msg=队列已满，任务被丢弃 type=task:download"), 1);
}

TEST(MemoryQueue, FailuresAreLoggedOnceAndTheWorkerCarriesOn) {
    LogCapture logs;
    auto queue = NewMemoryQueue(10, fastTick());
    std::atomic<int> calls = 0;
    Recorder done;
    queue->RegisterHandler(TaskTypePoll, [&](std::stop_token, std::string_view payload) -> Status {
        // Counted before decoding, so a payload that fails to decode is included. The unknown type
        // has no handler and adds nothing, which leaves four calls: not json, throws, fails and
        // ok.
        ++calls;
        auto decoded = decodePollPayload(payload);
        if (!decoded)
            return fail(decoded.error());
        if (decoded->TaskID == "throws")
            throw std::runtime_error("意外的异常");
        if (decoded->TaskID == "fails")
            return fail(Error("网关不可用: HTTP 503"));
        return done.handler()({}, decoded->TaskID);
    });
    queue->Enqueue("task:unknown", "{}");
    queue->Enqueue(TaskTypePoll, "not json");
    queue->Enqueue(TaskTypePoll, encodePayload(PollPayload{"throws"}));
    queue->Enqueue(TaskTypePoll, encodePayload(PollPayload{"fails"}));
    queue->Enqueue(TaskTypePoll, encodePayload(PollPayload{"ok"}));
    queue->Start(1);
    // "ok" was enqueued last and there is one worker, so its arrival means the four jobs before it
    // have been dealt with.
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    queue->Stop();

    EXPECT_EQ(calls, 4) << "no job is retried";
    EXPECT_EQ(logs.count("level=WARN msg=未知任务类型 type=task:unknown"), 1);
    EXPECT_EQ(logs.count("level=ERROR msg=任务处理失败 type=task:poll error=意外的异常"), 1);
    EXPECT_EQ(
        logs.count("level=ERROR msg=任务处理失败 type=task:poll error=\"网关不可用: HTTP 503\""),
        1);
    // Matches only the start of the line, because the decoder's own detail follows the prefix and
    // is not fixed here.
    int payloadErrors = 0;
    for (const auto& line : logs.lines())
        payloadErrors += line.starts_with(
            "level=ERROR msg=任务处理失败 type=task:poll error=\"解析任务载荷失败: ");
    EXPECT_EQ(payloadErrors, 1);
}

TEST(MemoryQueue, StopCancelsTheTokenWaitsForTheRunningHandlerAndDropsWaitingJobs) {
    LogCapture logs;
    auto queue = NewMemoryQueue(10, fastTick());
    std::atomic<bool> started = false, finished = false;
    queue->RegisterHandler(TaskTypeDownload, [&](std::stop_token stop, std::string_view) -> Status {
        started = true;
        std::mutex mu;
        std::condition_variable_any cv;
        std::unique_lock lock(mu);
        // The predicate is never true, so nothing but the stop request ends this wait.
        cv.wait(lock, stop, [] { return false; });
        // Winding down after the cancellation still holds Stop up.
        std::this_thread::sleep_for(100ms);
        finished = true;
        return fail(Error("下载已取消"));
    });
    Recorder rec;
    queue->RegisterHandler(TaskTypePoll, rec.handler());
    queue->Enqueue(TaskTypeDownload, "slow");
    queue->Start(1);
    ASSERT_TRUE(waitUntil([&] { return started.load(); }));
    // The only worker is held by the slow job, so these three are sure to be still waiting when
    // Stop is called: one ready, one due at the next tick, one an hour ahead.
    queue->Enqueue(TaskTypePoll, "waiting");
    queue->EnqueueIn(TaskTypePoll, "delayed", 0s);
    queue->EnqueueIn(TaskTypePoll, "far", 1h);

    queue->Stop();
    // True only if Stop waited for the handler, which sets the flag 100 ms after the cancellation.
    EXPECT_TRUE(finished);
    EXPECT_EQ(rec.count(), 0u);
    EXPECT_EQ(queue->PendingCount(), 0u);
    const auto lines = logs.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "level=INFO msg=内存队列已停止");
}

TEST(MemoryQueue, StartAndStopActOnlyOnce) {
    LogCapture logs;
    auto queue = NewMemoryQueue(10, fastTick());
    // Stopping a queue that was not started logs nothing and must not prevent the Start further
    // down.
    queue->Stop();
    EXPECT_TRUE(logs.lines().empty());

    Recorder rec;
    queue->RegisterHandler(TaskTypePoll, rec.handler());
    queue->Start(2);
    queue->Start(2);
    queue->Enqueue(TaskTypePoll, "x");
    ASSERT_TRUE(waitUntil([&] { return rec.count() == 1; }));
    queue->Stop();
    queue->Stop();
    // The whole log is compared, so a second Start or Stop that acted again would show as an extra
    // line.
    EXPECT_EQ(logs.lines(), (std::vector<std::string>{"level=INFO msg=内存队列已启动 workers=2",
                                                      "level=INFO msg=内存队列已停止"}));

    // The token stays cancelled: a restarted queue runs nothing.
    queue->Start(2);
    queue->Enqueue(TaskTypePoll, "after stop");
    queue->Stop();
    EXPECT_EQ(rec.count(), 1u);
}

// Producers on many threads, handlers that enqueue follow-up jobs from the workers, five workers:
// every job runs exactly once.
TEST(MemoryQueue, ManyProducersAndWorkersRunEveryJobOnce) {
    // 4 x 200 = 800 ids. An id has either its first job or its follow-up waiting, not both, so at
    // most 800 jobs wait at once and the capacity of 1000 lets no Enqueue drop one.
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 200;
    auto queue = NewMemoryQueue(1000, fastTick(5ms));
    std::mutex mu;
    // A multiset keeps duplicates, so a job that ran twice is visible; a set would hide it.
    std::multiset<std::string> seen;
    auto record = [&](std::string_view payload) {
        std::lock_guard lock(mu);
        seen.emplace(payload);
    };
    queue->RegisterHandler(TaskTypePoll, [&](std::stop_token, std::string_view payload) -> Status {
        record(payload);
        queue->EnqueueIn(TaskTypeDownload, "follow-" + std::string(payload), 1ms);
        return {};
    });
    queue->RegisterHandler(TaskTypeDownload,
                           [&](std::stop_token, std::string_view payload) -> Status {
                               record(payload);
                               return {};
                           });
    queue->Start(5);
    {
        // The jthreads join at the end of this block, so all first jobs are enqueued before the
        // wait begins.
        std::vector<std::jthread> producers;
        for (int p = 0; p < kProducers; ++p)
            producers.emplace_back([&, p] {
                for (int i = 0; i < kPerProducer; ++i) {
                    const std::string id = std::to_string(p) + "-" + std::to_string(i);
                    // Even numbers go in directly and odd ones with a delay of 0 to 6 ms, so both
                    // routes are used at the same time by every producer.
                    if (i % 2 == 0)
                        queue->Enqueue(TaskTypePoll, id);
                    else
                        queue->EnqueueIn(TaskTypePoll, id, std::chrono::milliseconds(i % 7));
                    (void)queue->PendingCount();
                }
            });
    }
    const std::size_t total = 2 * kProducers * kPerProducer;
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(mu);
        // At least, not exactly: a surplus ends the wait too and is then caught by the exact
        // comparison after Stop.
        return seen.size() >= total;
    }));
    queue->Stop();
    std::lock_guard lock(mu);
    EXPECT_EQ(seen.size(), total);
    for (int p = 0; p < kProducers; ++p)
        for (int i = 0; i < kPerProducer; ++i) {
            const std::string id = std::to_string(p) + "-" + std::to_string(i);
            EXPECT_EQ(seen.count(id), 1u) << id;
            EXPECT_EQ(seen.count("follow-" + id), 1u) << id;
        }
}

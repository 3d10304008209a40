// One task never has two jobs of one kind waiting or running at once.

#include "queue/memory_queue.h"
#include "queue/payload.h"

#include "log_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>

using namespace reelvane;
using namespace reelvane::queue;
using namespace std::chrono_literals;
using reelvane::testutil::LogCapture;
using reelvane::testutil::waitUntil;

namespace {

// Download jobs in these tests use this payload too, since both kinds encode to the same bytes.
std::string poll(const std::string& id) {
    return encodePayload(PollPayload{id});
}

} // namespace

TEST(DuplicateJobs, ASecondJobOfTheSameKindForATaskIsRefusedUntilTheFirstHasRun) {
    LogCapture logs;
    MemoryQueue queue(10, {.tick = 10ms});
    std::atomic<int> runs{0};
    queue.RegisterHandler(TaskTypePoll, [&](std::stop_token, std::string_view) -> Status {
        ++runs;
        return {};
    });
    queue.RegisterHandler(TaskTypeDownload,
                          [](std::stop_token, std::string_view) -> Status { return {}; });

    // The queue has not been started, so no job can finish and free its slot during these checks.
    // A job in the delayed pool blocks an immediate one for the same task just as a waiting one
    // would.
    EXPECT_TRUE(queue.EnqueueIn(TaskTypePoll, poll("t1"), 0s));
    EXPECT_FALSE(queue.EnqueueIn(TaskTypePoll, poll("t1"), 0s));
    EXPECT_FALSE(queue.Enqueue(TaskTypePoll, poll("t1")));
    EXPECT_TRUE(queue.Enqueue(TaskTypePoll, poll("t2")));
    EXPECT_TRUE(queue.Enqueue(TaskTypeDownload, poll("t1")));
    EXPECT_TRUE(queue.HasJob(TaskTypePoll, "t1"));
    // The three are the poll jobs of t1 and t2 and the download job of t1; refused jobs add
    // nothing.
    EXPECT_EQ(queue.PendingCount(), 3u);

    queue.Start(2);
    ASSERT_TRUE(waitUntil([&] { return runs == 2; }));
    // The counter rises inside the handler, before the queue has released the slot, so seeing two
    // runs is not enough to enqueue t1 again.
    ASSERT_TRUE(waitUntil([&] { return !queue.HasJob(TaskTypePoll, "t1"); }));
    EXPECT_TRUE(queue.Enqueue(TaskTypePoll, poll("t1")));
    ASSERT_TRUE(waitUntil([&] { return runs == 3; }));
}

TEST(DuplicateJobs, ARunningJobMayQueueItsSuccessorButNobodyElseMayAddOne) {
    LogCapture logs;
    MemoryQueue queue(10, {.tick = 10ms});
    // One latch tells the test that the first handler is inside its run; the other holds it there
    // until the outside attempt has been made.
    std::latch running(1), release(1);
    std::atomic<int> runs{0};
    std::atomic<bool> successorTaken{false};
    queue.RegisterHandler(TaskTypePoll, [&](std::stop_token, std::string_view) -> Status {
        // Only the first run queues a successor; otherwise the chain would never end.
        if (++runs == 1) {
            running.count_down();
            release.wait();
            successorTaken = queue.EnqueueIn(TaskTypePoll, poll("t1"), 0s);
        }
        return {};
    });
    queue.Start(2);
    ASSERT_TRUE(queue.Enqueue(TaskTypePoll, poll("t1")));
    running.wait();
    // A manual poll while the chain's poll runs would start a second chain.
    EXPECT_FALSE(queue.Enqueue(TaskTypePoll, poll("t1")));
    release.count_down();
    ASSERT_TRUE(waitUntil([&] { return runs == 2; }));
    EXPECT_TRUE(successorTaken);
}

TEST(DuplicateJobs, DroppingATaskRemovesItsWaitingJobsAndFreesItsSlots) {
    LogCapture logs;
    MemoryQueue queue(10, {.tick = 10ms});
    EXPECT_TRUE(queue.EnqueueIn(TaskTypePoll, poll("t1"), 1h));
    EXPECT_TRUE(queue.Enqueue(TaskTypeDownload, poll("t1")));
    EXPECT_TRUE(queue.Enqueue(TaskTypePoll, poll("t2")));

    // One job comes from the delayed pool and one from the ready queue, so dropping has to search
    // both. The job of t2 stays.
    EXPECT_EQ(queue.DropTask("t1"), 2u);
    EXPECT_EQ(queue.PendingCount(), 1u);
    EXPECT_FALSE(queue.HasJob(TaskTypePoll, "t1"));
    EXPECT_FALSE(queue.HasJob(TaskTypeDownload, "t1"));
    EXPECT_TRUE(queue.EnqueueIn(TaskTypePoll, poll("t1"), 0s));
}

TEST(DuplicateJobs, AJobDroppedByAFullQueueFreesItsSlot) {
    LogCapture logs;
    MemoryQueue queue(1, {.tick = 10ms});
    EXPECT_TRUE(queue.Enqueue(TaskTypePoll, poll("t1")));
    // A different task is refused here, so the cause is the capacity of one and not a duplicate.
    EXPECT_FALSE(queue.Enqueue(TaskTypePoll, poll("t2")));
    EXPECT_EQ(logs.count("level=WARN msg=队列已满，任务被丢弃 type=task:poll"), 1);
    // A slot left taken by the dropped job would block later jobs of this kind for t2.
    EXPECT_FALSE(queue.HasJob(TaskTypePoll, "t2"));
}

TEST(DuplicateJobs, ARequestToActNowBringsTheScheduledJobForwardInsteadOfBeingRefused) {
    LogCapture logs;
    MemoryQueue queue(10, {.tick = 10ms});
    std::atomic<int> runs{0};
    queue.RegisterHandler(TaskTypePoll, [&](std::stop_token, std::string_view) -> Status {
        ++runs;
        return {};
    });
    queue.Start(1);

    ASSERT_TRUE(queue.EnqueueIn(TaskTypePoll, poll("t1"), 1h));
    EXPECT_TRUE(queue.EnqueueNow(TaskTypePoll, poll("t1")));
    // The hour's delay far exceeds the ten-second limit of waitUntil, so a run within it proves
    // that the job was brought forward.
    ASSERT_TRUE(waitUntil([&] { return runs == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !queue.HasJob(TaskTypePoll, "t1"); }))
        << "the job of an hour later is gone, not left beside the one that ran";
    EXPECT_EQ(queue.PendingCount(), 0u);
}

/*
 * Drives DelayedPool with hand-picked instants instead of real waiting: jobs go into the pool,
 * moveDue shifts the due ones into a ReadyQueue, and popAll empties that queue to reveal their
 * order. The cases cover the exact due boundary and a ready queue too full to take every due job.
 */
#include "queue/delayed_pool.h"
#include "queue/ready_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace reelvane::queue;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The size check keeps pop from being called on an empty queue, where a default stop token could
// never signal a stop.
std::vector<std::string> popAll(ReadyQueue& ready) {
    std::vector<std::string> out;
    while (ready.size() > 0)
        out.push_back(ready.pop({})->Payload);
    return out;
}

} // namespace

// All due times derive from one reading of the clock, which makes the 1 ns differences exact.
TEST(DelayedPool, MovesOnlyJobsDueStrictlyBeforeNow) {
    const auto now = Clock::now();
    DelayedPool pool;
    pool.add({TaskTypePoll, "late", now + 1s});
    pool.add({TaskTypePoll, "past", now - 1ns});
    pool.add({TaskTypePoll, "exactly now", now});
    pool.add({TaskTypeDownload, "long past", now - 1h});
    ReadyQueue ready(10);

    EXPECT_EQ(pool.moveDue(now, ready), 2u);
    // Jobs leave in insertion order, not by due time: the one 1 ns overdue precedes the one an
    // hour overdue.
    EXPECT_EQ(popAll(ready), (std::vector<std::string>{"past", "long past"}));

    // The job due exactly at the previous pass goes on the next one; the rest keep their order.
    EXPECT_EQ(pool.moveDue(now + 1ns, ready), 1u);
    EXPECT_EQ(pool.moveDue(now + 2s, ready), 1u);
    EXPECT_EQ(popAll(ready), (std::vector<std::string>{"exactly now", "late"}));
    EXPECT_EQ(pool.size(), 0u);
}

TEST(DelayedPool, DueJobsWaitInPlaceWhileTheReadyQueueIsFull) {
    const auto now = Clock::now();
    DelayedPool pool;
    pool.add({TaskTypePoll, "a", now - 3s});
    pool.add({TaskTypePoll, "not due", now + 1h});
    pool.add({TaskTypePoll, "b", now - 2s});
    pool.add({TaskTypePoll, "c", now - 1s});
    ReadyQueue ready(2);
    QueueTask filler{TaskTypePoll, "filler", now};
    ASSERT_TRUE(ready.tryPush(filler));

    // The filler takes one of two places, so only "a" fits; "b" and "c" are due but stay in the
    // pool.
    EXPECT_EQ(pool.moveDue(now, ready), 1u);
    QueueTask refused{TaskTypePoll, "refused", now};
    EXPECT_FALSE(ready.tryPush(refused));
    EXPECT_EQ(refused.Payload, "refused") << "a refused job is left untouched";
    EXPECT_EQ(popAll(ready), (std::vector<std::string>{"filler", "a"}));

    EXPECT_EQ(pool.moveDue(now, ready), 2u);
    EXPECT_EQ(popAll(ready), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(pool.size(), 1u);
}

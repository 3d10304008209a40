/*
 * Checks that a mutex serves its waiters in order of arrival and keeps threads apart, using
 * waiting() to see how many are queued.
 */
#include "support/fair_mutex.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(FairMutex, WaitersGetTheLockInTheOrderTheyAskedAndTheHolderCannotCutIn) {
    reelvane::FairMutex mu;
    mu.lock();
    std::vector<int> order;
    std::vector<std::jthread> threads;
    constexpr int kWaiters = 6;
    for (int i = 0; i < kWaiters; ++i) {
        threads.emplace_back([&, i] {
            std::lock_guard guard(mu);
            order.push_back(i);
        });
        // Thread i must be queued before the next one starts, or the order of arrival would be
        // left to the scheduler.
        while (mu.waiting() < std::size_t(i + 1))
            std::this_thread::yield();
    }
    // Releasing and asking again at once puts the releasing thread at the end of the line.
    mu.unlock();
    mu.lock();
    order.push_back(kWaiters);
    mu.unlock();
    // Destroying a jthread joins it.
    threads.clear();

    std::vector<int> expected;
    for (int i = 0; i <= kWaiters; ++i)
        expected.push_back(i);
    EXPECT_EQ(order, expected);
}

TEST(FairMutex, TryLockFailsWhileHeldAndExcludesUnderContention) {
    reelvane::FairMutex mu;
    ASSERT_TRUE(mu.try_lock());
    // Even the thread that holds the lock is refused.
    EXPECT_FALSE(mu.try_lock());
    mu.unlock();

    long counter = 0;
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 2000; ++i) {
                    std::lock_guard guard(mu);
                    ++counter;
                }
            });
    }
    // The block above has joined all threads; 4 × 2000 increments make 8000, and a lost one would
    // show.
    EXPECT_EQ(counter, 8000);
    EXPECT_TRUE(mu.try_lock());
    mu.unlock();
}

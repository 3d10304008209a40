/*
 * Runs creates, updates and reads from several threads on one shared repository, then checks the
 * totals. Threads add to an atomic failure count instead of asserting, and the main thread judges
 * it after joining them.
 */
#include "repository/task_repository.h"

#include "repo_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace reelvane;

namespace {
class RepoConcurrency : public testutil::RepoFixture {};
} // namespace

// Handlers and workers share the one connection: every statement of every thread must go
// through whole, none lost or interleaved.
TEST_F(RepoConcurrency, ManyThreadsCreateUpdateAndReadAtOnce) {
    constexpr int threads = 6, perThread = 40;
    std::atomic<int> failures{0};
    std::vector<std::thread> pool;
    for (int w = 0; w < threads; ++w) {
        pool.emplace_back([&, w] {
            // Three threads share each key, so lists and statistics read rows that other threads
            // are writing.
            const std::string key = "k" + std::to_string(w % 2);
            for (int i = 0; i < perThread; ++i) {
                // Thread w covers minutes w * 40 to w * 40 + 39, so no two tasks have the same
                // creation time.
                model::Task t = makeTask(key, w * perThread + i);
                if (!tasks->Create(t)) {
                    ++failures;
                    continue;
                }
                if (!tasks->Update(t.ID, {{"status", "processing"}, {"progress", i}}))
                    ++failures;
                auto got = tasks->GetByIDAndAPIKey(t.ID, key);
                // No other thread touches this task, so the read must return exactly the progress
                // just written.
                if (!got || got->Status != "processing" || got->Progress != i || !got->Model)
                    ++failures;
                if (!tasks->List(key, "sora2m", "", 25, 0))
                    ++failures;
                (void)tasks->GetStatsByAPIKey(key, "");
                if (i % 10 == 0 && !tasks->GetPendingTasks(10))
                    ++failures;
            }
        });
    }
    for (auto& t : pool)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    const auto s0 = tasks->GetStatsByAPIKey("k0", "");
    const auto s1 = tasks->GetStatsByAPIKey("k1", "");
    // 6 threads times 40 tasks make 240, split between the two keys.
    EXPECT_EQ(s0.Total + s1.Total, threads * perThread);
    EXPECT_EQ(s0.Processing + s1.Processing, threads * perThread);
}

// What a restart picks up again from the database.

#include "flow/flow_fixture.h"

#include "app/pacing.h"
#include "app/recovery.h"
#include "config/paths.h"
#include "model/status.h"
#include "queue/memory_queue.h"
#include "repository/task_repository.h"

using namespace reelvane;
using namespace reelvane::testutil;
using namespace std::chrono_literals;

// The fixture lends each test a running program in c_; the helper adds rows straight to its
// database, as an earlier run would have left them.
class Recovery : public FlowFixture {
protected:
    // Writes the row through the repository, so no submission or polling takes place and any mix
    // of statuses can be set up. The check on Create is an EXPECT because the ASSERT macros cannot
    // be used in a function that returns a value.
    std::string addTask(std::string status, std::optional<std::string> externalId,
                        std::string download, std::optional<std::string> videoUrl = std::nullopt) {
        model::Task t;
        t.APIKey = "key-1";
        t.ProviderID = "p";
        t.ModelID = "m";
        t.Prompt = "p";
        t.Status = std::move(status);
        t.ExternalTaskID = std::move(externalId);
        t.DownloadStatus = std::move(download);
        t.VideoURL = std::move(videoUrl);
        EXPECT_TRUE(c_.taskRepo->Create(t));
        return t.ID;
    }
};

TEST_F(Recovery, RequeuesPollsAndDownloadsLeftUnfinished) {
    startProgram();
    c_.memQueue->Stop(); // count what recovery queues without running it

    for (int i = 0; i < 3; ++i)
        addTask("processing", "ext-p" + std::to_string(i), "pending");
    addTask("submitted", "ext-s", "pending");
    addTask("processing", std::nullopt, "pending"); // never handed over: nothing to poll
    addTask("pending", std::nullopt, "pending");    // never submitted
    // Of the five completed tasks, the two pending downloads and the one marked downloading count.
    // With the three processing and one submitted task above, that makes 4 polls and 3 downloads.
    addTask("completed", "ext-c1", "pending", "https://v/1.mp4");
    addTask("completed", "ext-c2", "pending", "https://v/2.mp4");
    addTask("completed", "ext-c3", "downloading", "https://v/3.mp4"); // cut off by the last stop
    addTask("completed", "ext-c4", "failed", "https://v/4.mp4");      // only on request
    addTask("completed", "ext-c5", "completed", "https://v/5.mp4");

    app::recoverPendingTasks(*c_.taskRepo, *c_.memQueue, 30s);
    EXPECT_EQ(c_.memQueue->PendingCount(), 4u + 3u);

    // The queue only shows the sum of 7, so the log is what proves the split between polls and
    // downloads.
    const std::string log = readFile(config::LogPath());
    EXPECT_NE(log.find("msg=已恢复待轮询任务 count=4"), std::string::npos) << log;
    EXPECT_NE(log.find("msg=已恢复待下载任务 count=3"), std::string::npos) << log;
}

TEST_F(Recovery, NothingUnfinishedLogsNothing) {
    startProgram();
    c_.memQueue->Stop();
    // The row has an external ID and a pending download, so only its failed status keeps it out of
    // both groups.
    addTask("failed", "ext-f", "pending");
    app::recoverPendingTasks(*c_.taskRepo, *c_.memQueue, 30s);
    EXPECT_EQ(c_.memQueue->PendingCount(), 0u);
    const std::string log = readFile(config::LogPath());
    // Both recovery messages begin with this text, so finding neither needs just one search.
    EXPECT_EQ(log.find("已恢复"), std::string::npos);
}

TEST_F(Recovery, EveryUnfinishedTaskIsRequeuedNotOnlyTheFirstPage) {
    startProgram();
    c_.memQueue->Stop();
    for (int i = 0; i < 250; ++i) {
        addTask("processing", "ext-p" + std::to_string(i), "pending");
        addTask("completed", "ext-c" + std::to_string(i), "pending",
                "https://v/" + std::to_string(i) + ".mp4");
    }

    app::recoverPendingTasks(*c_.taskRepo, *c_.memQueue, 30s);
    EXPECT_EQ(c_.memQueue->PendingCount(), 500u);
    const std::string log = readFile(config::LogPath());
    EXPECT_NE(log.find("msg=已恢复待轮询任务 count=250"), std::string::npos) << log;
    EXPECT_NE(log.find("msg=已恢复待下载任务 count=250"), std::string::npos) << log;
}

// A backlog of a whole day's tasks comes due over one poll interval, not at once; a few tasks
// still come due soon after the start.
TEST(RecoveryPacing, SpreadsTheBacklogOverTheWindow) {
    struct Case {
        std::int64_t count;
        std::size_t n;
        std::chrono::milliseconds want;
    };
    // The step between jobs is the window divided by the count, but at most 50 ms. Job 25'000 of
    // 50'000 gets 5000 + 25'000 * 0.6 = 20'000 ms; job 3 of 4 gets 5000 + 3 * 50 = 5150 ms, not
    // 7.5 s steps. A count of zero also yields the 50 ms step.
    const Case cases[] = {
        {50'000, 0, 5000ms},
        {50'000, 25'000, 20'000ms},
        {50'000, 49'999, 34'999ms},
        {4, 0, 5000ms},
        {4, 3, 5150ms},
        {0, 1, 5050ms},
    };
    for (const auto& c : cases) {
        const app::Pacing pacing(5000ms, c.count, 30s);
        EXPECT_EQ(pacing.delayOf(c.n), c.want) << c.count << " jobs, #" << c.n;
    }
}

TEST(RecoveryPacing, CountsFromTheStartOfTheSpread) {
    const app::Pacing pacing(5000ms, 50'000, 30s);
    // The second argument is the time already gone since the spread began: 20'000 - 12'000 leaves
    // 8'000 ms. Job 0 was due at 5000 ms, so its delay stops at zero instead of turning negative.
    EXPECT_EQ(pacing.delayOf(25'000, 12'000ms), 8'000ms);
    EXPECT_EQ(pacing.delayOf(0, 12'000ms), 0ms);
}

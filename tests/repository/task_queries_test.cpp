/*
 * Checks the queries that return many tasks or counts: the paged list, the two work queues for
 * polling and downloading, and the statistics per key. Tests store tasks with chosen states and
 * times, then compare prompts or external ids, which reveal both selection and order. Several
 * times are written under another offset to show that ordering goes by instant, not by stored
 * text.
 */
#include "repository/task_repository.h"

#include "repo_fixture.h"

#include <gtest/gtest.h>

using namespace reelvane;
using namespace std::chrono;
using model::TaskStatus;

namespace {

class TaskQueries : public testutil::RepoFixture {
protected:
    std::vector<std::string> prompts(const std::vector<model::Task>& list) {
        std::vector<std::string> out;
        for (const auto& t : list)
            out.push_back(t.Prompt);
        return out;
    }

    model::Task addWith(std::string key, int minute, std::string_view status,
                        const model::Model* m = nullptr) {
        model::Task t = makeTask(std::move(key), minute, m);
        // Set before Create, so the row is inserted in this state and no update is involved.
        t.Status = status;
        EXPECT_TRUE(tasks->Create(t));
        return t;
    }
};

} // namespace

TEST_F(TaskQueries, ListCorrectsLimitAndOffsetAndCountsEverything) {
    {
        // 120 tasks of k1 and one of k2, in one transaction to keep the test quick.
        auto conn = db->connect();
        // insertTask works on this conn, so the rows belong to its transaction. The enclosing
        // block ends the connection object's life before the list is read.
        ASSERT_TRUE(conn.transaction([&]() -> Status {
            for (int i = 0; i < 120; ++i) {
                model::Task t = makeTask("k1", i);
                if (auto st = database::insertTask(conn, t); !st)
                    return st;
            }
            // Minute 500 makes this the newest task of any key, so it heads the list without a key
            // further down.
            model::Task other = makeTask("k2", 500);
            return database::insertTask(conn, other);
        }));
    }
    struct Case {
        int limit, offset;
        std::size_t rows;
        std::string first; // prompt of the first row, if any
    };
    // A limit of zero or less becomes 50 and one above 100 becomes 100; a negative offset becomes
    // 0. The first row follows from the offset: with prompts 119 down to 0, offset 25 starts at
    // 119 - 25 = 94, and offset 110 starts at 9 with ten rows left.
    const Case cases[] = {
        {0, 0, 50, "prompt 119"},    {-5, 0, 50, "prompt 119"}, {500, 0, 100, "prompt 119"},
        {100, 0, 100, "prompt 119"}, {25, 25, 25, "prompt 94"}, {25, -3, 25, "prompt 119"},
        {25, 110, 10, "prompt 9"},   {25, 120, 0, ""},          {25, 1000, 0, ""},
    };
    for (const auto& c : cases) {
        auto page = tasks->List("k1", "", "", c.limit, c.offset);
        ASSERT_TRUE(page) << page.error().text;
        // The total counts the matching tasks, not the page, so it stays 120 even where the offset
        // lies past the end.
        EXPECT_EQ(page->Total, 120) << c.limit << "/" << c.offset;
        ASSERT_EQ(page->Tasks.size(), c.rows) << c.limit << "/" << c.offset;
        // An empty page has no front element to look at.
        if (c.rows) {
            EXPECT_EQ(page->Tasks.front().Prompt, c.first) << c.limit << "/" << c.offset;
        }
    }

    // Newest first throughout, each row with its relations.
    auto page = tasks->List("k1", "", "", 30, 0);
    ASSERT_TRUE(page);
    // Strictly greater holds because the tasks were created at different minutes.
    for (std::size_t i = 1; i < page->Tasks.size(); ++i)
        EXPECT_GT(page->Tasks[i - 1].CreatedAt.at, page->Tasks[i].CreatedAt.at);
    for (const auto& t : page->Tasks) {
        ASSERT_TRUE(t.Provider && t.Model);
        EXPECT_EQ(t.Provider->Name, "sora2m");
        EXPECT_EQ(t.Model->Name, "sora-2");
    }

    // An empty key lists every key's tasks.
    auto all = tasks->List("", "", "", 10, 0);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->Total, 121);
    EXPECT_EQ(all->Tasks.front().APIKey, "k2");
}

TEST_F(TaskQueries, ListFiltersByProviderNameAndExactStatus) {
    addWith("k1", 1, TaskStatus::Submitted);
    addWith("k1", 2, TaskStatus::Processing, &sora2all);
    addWith("k1", 3, TaskStatus::Processing);
    addWith("k1", 4, TaskStatus::Processing, &sora2pro);
    addWith("k2", 5, TaskStatus::Processing);
    model::Task orphan = addWith("k1", 6, TaskStatus::Processing);
    // Points the stored task at a provider that does not exist, a state that makeTask cannot
    // produce.
    testutil::execSql(*db, "UPDATE tasks SET provider_id = 'gone' WHERE id = '" + orphan.ID + "'");

    auto byProvider = tasks->List("k1", "sora2m", "", 10, 0);
    ASSERT_TRUE(byProvider);
    // Counts prompts 1, 3 and 4. Prompt 2 belongs to sora2z, prompt 5 to another key, and the
    // orphan has no provider row whose name could match.
    EXPECT_EQ(byProvider->Total, 3);
    EXPECT_EQ(prompts(byProvider->Tasks),
              (std::vector<std::string>{"prompt 4", "prompt 3", "prompt 1"}));

    auto processing = tasks->List("k1", "", "processing", 10, 0);
    ASSERT_TRUE(processing);
    // Without a provider filter the orphan counts too: a missing provider must not drop a task
    // from the list.
    EXPECT_EQ(processing->Total, 4);
    EXPECT_EQ(prompts(processing->Tasks),
              (std::vector<std::string>{"prompt 6", "prompt 4", "prompt 3", "prompt 2"}));
    EXPECT_FALSE(processing->Tasks.front().Provider); // its provider row is missing

    auto both = tasks->List("k1", "sora2z", "processing", 10, 0);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->Total, 1);
    EXPECT_EQ(prompts(both->Tasks), (std::vector<std::string>{"prompt 2"}));

    // An unknown provider or a status in the wrong case yields an empty page, not an error.
    for (auto [provider, status] :
         {std::pair<std::string, std::string>{"nope", ""}, {"", "Processing"}, {"Sora2m", ""}}) {
        auto none = tasks->List("k1", provider, status, 10, 0);
        ASSERT_TRUE(none);
        EXPECT_EQ(none->Total, 0);
        EXPECT_TRUE(none->Tasks.empty());
    }
}

TEST_F(TaskQueries, ListFailsOnARowItCannotRead) {
    addTask("k1", 1);
    model::Task broken = addTask("k1", 2);
    // Leaves a JSON array cut off in the middle of a string. The other task is intact, yet the
    // list fails as a whole instead of leaving out the broken row.
    testutil::execSql(*db, "UPDATE tasks SET image_urls = '[\"x' WHERE id = '" + broken.ID + "'");
    auto page = tasks->List("k1", "", "", 10, 0);
    ASSERT_FALSE(page);
    EXPECT_FALSE(page.error().text.empty());
}

TEST_F(TaskQueries, PendingTasksNeverPolledFirstThenLongestWaiting) {
    auto pending = [&](std::string ext, int minute, std::string_view status,
                       std::optional<Timestamp> lastPoll) {
        // The key differs with the external id, so the query under test has to look across keys.
        model::Task t = makeTask("k" + ext, minute);
        t.Status = status;
        if (!ext.empty())
            t.ExternalTaskID = ext;
        t.LastPollAt = lastPoll;
        EXPECT_TRUE(tasks->Create(t));
    };
    pending("minute-ago", 1, TaskStatus::Processing, at(59));
    pending("hour-ago", 2, TaskStatus::Submitted, at(0));
    pending("never", 3, TaskStatus::Submitted, std::nullopt);
    // Half an hour ago, written under another offset: its text sorts after the others'.
    pending("half-hour-ago", 4, TaskStatus::Processing, at(30, hours(8)));
    pending("", 5, TaskStatus::Processing, std::nullopt);     // no external id
    pending("done", 6, TaskStatus::Completed, std::nullopt);  // final
    pending("pending", 7, TaskStatus::Pending, std::nullopt); // not submitted yet
    pending("cancelled", 8, TaskStatus::Cancelled, std::nullopt);

    auto got = tasks->GetPendingTasks(100);
    ASSERT_TRUE(got) << got.error().text;
    std::vector<std::string> ids;
    for (const auto& t : *got) {
        ids.push_back(*t.ExternalTaskID);
        ASSERT_TRUE(t.Provider);
        EXPECT_EQ(t.Provider->Name, "sora2m");
        // The poll query fills the provider but leaves the model empty, unlike List.
        EXPECT_FALSE(t.Model);
    }
    // No poll time comes first, then 08:00, 08:30 and 08:59 UTC. Compared as text, the 08:30 one
    // would come last, since it is written as 16:30+08:00.
    EXPECT_EQ(ids, (std::vector<std::string>{"never", "hour-ago", "half-hour-ago", "minute-ago"}));

    auto two = tasks->GetPendingTasks(2);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->size(), 2u);
}

TEST_F(TaskQueries, DownloadPendingTasksOldestCompletionFirst) {
    auto completed = [&](std::string name, std::string_view status, std::string_view download,
                         bool hasVideo, std::optional<Timestamp> completedAt) {
        model::Task t = makeTask("k1", 1);
        // The prompt serves as the label by which the results are checked.
        t.Prompt = std::move(name);
        t.Status = status;
        t.DownloadStatus = download;
        if (hasVideo)
            t.VideoURL = "https://v/" + t.Prompt;
        t.CompletedAt = completedAt;
        EXPECT_TRUE(tasks->Create(t));
    };
    completed("late", TaskStatus::Completed, "pending", true, at(50));
    // Written under another offset: its text sorts after the others'.
    completed("early", TaskStatus::Completed, "pending", true, at(10, hours(8)));
    completed("no-time", TaskStatus::Completed, "pending", true, std::nullopt);
    completed("middle", TaskStatus::Completed, "pending", true, at(20));
    completed("no-video", TaskStatus::Completed, "pending", false, at(1));
    completed("fetched", TaskStatus::Completed, "completed", true, at(2));
    // Nothing downloads before the queue starts, so a "downloading" found here was cut off.
    completed("busy", TaskStatus::Completed, "downloading", true, at(3));
    // It has a video and a pending download, but the task itself did not complete, so it must stay
    // out.
    completed("failed", TaskStatus::Failed, "pending", true, at(4));

    auto got = tasks->GetDownloadPendingTasks(10);
    ASSERT_TRUE(got) << got.error().text;
    // A missing completion time sorts first, followed by 08:03, 08:10, 08:20 and 08:50 UTC. Left
    // out are the task without a video, the one already fetched and the failed one.
    EXPECT_EQ(prompts(*got),
              (std::vector<std::string>{"no-time", "busy", "early", "middle", "late"}));
    // Neither relation is loaded for downloads.
    for (const auto& t : *got)
        EXPECT_FALSE(t.Provider || t.Model);

    auto one = tasks->GetDownloadPendingTasks(1);
    ASSERT_TRUE(one);
    EXPECT_EQ(prompts(*one), (std::vector<std::string>{"no-time"}));
}

TEST_F(TaskQueries, StatsCountTheKeysTasksByStatus) {
    // Shared by the calls of add, so each task gets its own creation time.
    int minute = 0;
    auto add = [&](int n, std::string_view status, std::string_view download = "pending",
                   const model::Model* m = nullptr, std::string key = "k1") {
        for (int i = 0; i < n; ++i) {
            model::Task t = makeTask(key, minute++, m);
            t.Status = status;
            t.DownloadStatus = download;
            // A failed assertion leaves only the lambda; the test goes on to its comparisons.
            ASSERT_TRUE(tasks->Create(t));
        }
    };
    add(1, TaskStatus::Pending);
    add(2, TaskStatus::Submitted);
    add(3, TaskStatus::Processing);
    add(3, TaskStatus::Completed, "completed");
    add(1, TaskStatus::Completed);
    add(5, TaskStatus::Failed);
    add(1, TaskStatus::Cancelled);
    // Noise: another key, and the same key's tasks of another provider counted only without filter.
    add(4, TaskStatus::Completed, "completed", nullptr, "k2");

    // In order: 16 tasks in total, 1 pending, 5 in progress (2 submitted and 3 processing), 4
    // completed, 5 failed, 3 completed with their download done, and 1 cancelled.
    EXPECT_EQ(tasks->GetStatsByAPIKey("k1", ""), (repository::Stats{16, 1, 5, 4, 5, 3, 1}));
    EXPECT_EQ(tasks->GetStatsByAPIKey("k1", "sora2m"), (repository::Stats{16, 1, 5, 4, 5, 3, 1}));

    add(2, TaskStatus::Processing, "pending", &sora2all);
    add(1, TaskStatus::Completed, "completed", &sora2all);
    add(2, TaskStatus::Cancelled, "skipped", &sora2all);
    // The sora2z tasks add 5 to the total, 2 in progress, 1 completed, 1 downloaded and 2
    // cancelled. Filtered by provider, the two sets of counts add up to this one.
    EXPECT_EQ(tasks->GetStatsByAPIKey("k1", ""), (repository::Stats{21, 1, 7, 5, 5, 4, 3}));
    EXPECT_EQ(tasks->GetStatsByAPIKey("k1", "sora2m"), (repository::Stats{16, 1, 5, 4, 5, 3, 1}));
    EXPECT_EQ(tasks->GetStatsByAPIKey("k1", "sora2z"), (repository::Stats{5, 0, 2, 1, 0, 1, 2}));
    // An unknown provider or key gives zeros.
    EXPECT_EQ(tasks->GetStatsByAPIKey("k1", "nope"), repository::Stats{});
    EXPECT_EQ(tasks->GetStatsByAPIKey("nobody", ""), repository::Stats{});
    // Unlike List, an empty key is a key like any other.
    EXPECT_EQ(tasks->GetStatsByAPIKey("", ""), repository::Stats{});
}

TEST_F(TaskQueries, StatsSwallowADatabaseFailure) {
    addTask("k1", 1);
    // The statistics read the per-key counts.
    testutil::execSql(*db, "DROP TABLE task_counts");
    // The return type carries no error, so a caller cannot tell a failed read from a key without
    // tasks.
    EXPECT_EQ(tasks->GetStatsByAPIKey("k1", ""), repository::Stats{});
}

// Stars and tags: the tag rows kept beside the tasks, the list's filters on them, the tag summary.

#include "repository/task_repository.h"

#include "database/column_codec.h"
#include "repo_fixture.h"

#include <gtest/gtest.h>

using namespace reelvane;
using testutil::queryRows;
using testutil::Rows;

namespace {

// Helpers over the repository that reduce its results to plain strings, so a test can compare
// whole lists in order.
class TaskLibrary : public testutil::RepoFixture {
protected:
    // The minute orders the tasks in time and also names them: minute 4 yields the text "prompt 4"
    // that the list tests expect.
    model::Task addTagged(std::string key, int minute, std::vector<std::string> tags,
                          bool starred = false, const model::Model* m = nullptr) {
        model::Task t = makeTask(std::move(key), minute, m);
        t.Tags = std::move(tags);
        t.Starred = starred;
        EXPECT_TRUE(tasks->Create(t));
        return t;
    }

    void setTags(const model::Task& t, const std::vector<std::string>& tags) {
        // Writes the encoded column through the general Update, so the tag rows have to follow
        // without a call of their own.
        ASSERT_TRUE(tasks->Update(t.ID, {{"tags", database::encodeStringArray(tags)}}));
    }

    Rows summary(std::string_view key) {
        Rows out;
        auto tags = tasks->ListTags(key);
        EXPECT_TRUE(tags) << tags.error().text;
        for (const auto& t : *tags)
            out.push_back({t.Tag, std::to_string(t.Count)});
        return out;
    }

    // Returns the prompts of the first page of up to 25 tasks. If the list call fails, the result
    // is empty and total keeps its old value.
    std::vector<std::string> listed(std::string_view key, const repository::LibraryFilter& f,
                                    std::string_view provider = {}, std::string_view search = {},
                                    int64_t* total = nullptr) {
        auto page = tasks->List(key, provider, "", 25, 0, search, f);
        EXPECT_TRUE(page) << page.error().text;
        std::vector<std::string> out;
        if (!page)
            return out;
        for (const auto& t : page->Tasks)
            out.push_back(t.Prompt);
        if (total)
            *total = page->Total;
        return out;
    }
};

} // namespace

TEST_F(TaskLibrary, TagRowsFollowEveryInsertUpdateAndDelete) {
    const auto a = addTagged("k1", 1, {"Cat", "sunset"});
    const auto b = addTagged("k1", 2, {"cat"});
    addTagged("k2", 3, {"cat", "dog"});
    // "Cat" and "cat" count as one tag within a key, shown in one spelling, while the tasks of k2
    // stay out of the sum.
    EXPECT_EQ(summary("k1"), (Rows{{"Cat", "2"}, {"sunset", "1"}}));
    EXPECT_EQ(summary("k2"), (Rows{{"cat", "1"}, {"dog", "1"}}));

    // Replacing the list drops Cat from this task and keeps sunset. The cat that remains comes
    // from the other task, so its spelling changes to that one's.
    setTags(a, {"sunset", "beach"});
    EXPECT_EQ(summary("k1"), (Rows{{"beach", "1"}, {"cat", "1"}, {"sunset", "1"}}));

    ASSERT_TRUE(tasks->Delete(b.ID, "k1"));
    EXPECT_EQ(summary("k1"), (Rows{{"beach", "1"}, {"sunset", "1"}}));
    // An empty list must remove the task's last rows, not leave the old ones in place.
    setTags(a, {});
    EXPECT_EQ(summary("k1"), Rows{});
    EXPECT_EQ(summary("nobody"), Rows{});

    // The task reads back with its marks.
    auto back = tasks->GetByID(a.ID);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->Tags.empty());
    auto other = tasks->List("k2", "", "", 10, 0);
    ASSERT_TRUE(other && other->Tasks.size() == 1);
    EXPECT_EQ(other->Tasks[0].Tags, (std::vector<std::string>{"cat", "dog"}));
}

TEST_F(TaskLibrary, ListFiltersByStarAndTagNewestFirstWithTheirTotals) {
    // Each task differs in star, tag spelling or model, so every filter picks a different set. The
    // k2 task matches both star and tag and must still stay out of the k1 results.
    addTagged("k1", 1, {"cat"}, true);
    addTagged("k1", 2, {"Cat", "dog"});
    addTagged("k1", 3, {"dog"}, true);
    addTagged("k1", 4, {"CAT"}, true, &sora2all);
    addTagged("k1", 5, {});
    addTagged("k2", 6, {"cat"}, true);

    int64_t total = 0;
    EXPECT_EQ(listed("k1", {.starredOnly = true}, {}, {}, &total),
              (std::vector<std::string>{"prompt 4", "prompt 3", "prompt 1"}));
    EXPECT_EQ(total, 3);
    // The tag matches whatever its case: cat, Cat and CAT are all found by cAt.
    EXPECT_EQ(listed("k1", {.tag = "cAt"}, {}, {}, &total),
              (std::vector<std::string>{"prompt 4", "prompt 2", "prompt 1"}));
    EXPECT_EQ(total, 3);
    EXPECT_EQ(listed("k1", {.starredOnly = true, .tag = "cat"}, {}, {}, &total),
              (std::vector<std::string>{"prompt 4", "prompt 1"}));
    // Both conditions must hold, so prompt 2 drops out for its missing star and prompt 3 for its
    // tag.
    EXPECT_EQ(total, 2);
    // With the other filters of the list.
    EXPECT_EQ(listed("k1", {.tag = "cat"}, "sora2m", {}, &total),
              (std::vector<std::string>{"prompt 2", "prompt 1"}));
    // Prompt 4 also has the tag but was made with the other model, so the provider filter leaves
    // two.
    EXPECT_EQ(total, 2);
    EXPECT_EQ(listed("k1", {.tag = "cat"}, {}, "prompt 2", &total),
              (std::vector<std::string>{"prompt 2"}));
    EXPECT_EQ(total, 1);
    EXPECT_EQ(listed("k1", {.tag = "bird"}, {}, {}, &total), std::vector<std::string>{});
    EXPECT_EQ(total, 0);
    // A tag is whole: no prefix match.
    EXPECT_EQ(listed("k1", {.tag = "ca"}), std::vector<std::string>{});
}

TEST_F(TaskLibrary, MigrationFillsTheTagRowsOfExistingTasks) {
    addTagged("k1", 1, {"cat", "dog"});
    addTagged("k1", 2, {"cat"});
    // A database from before the tag rows: tags present in the tasks, no table beside them.
    testutil::execSql(*db, "DROP TABLE task_tags");
    {
        // Migrating again has to recreate the dropped table and fill it from the tags stored in
        // the tasks. The summary and the tag filter are both checked afterwards.
        auto conn = db->connect();
        ASSERT_TRUE(database::autoMigrate(conn));
    }
    EXPECT_EQ(summary("k1"), (Rows{{"cat", "2"}, {"dog", "1"}}));
    EXPECT_EQ(listed("k1", {.tag = "dog"}), (std::vector<std::string>{"prompt 1"}));
}

/*
 * Runs the task repository against the fixture's database and checks lookup, update, deletion and
 * the guarded hand-over of a task to a gateway. Tasks are stored by the fixture, changed through
 * the repository and read back either through it or by raw SQL, which shows what the table really
 * holds. A lookup or single deletion that matches no row for its key reports not found, while an
 * update that matches none succeeds.
 */
#include "repository/task_repository.h"

#include "repo_fixture.h"

#include <gtest/gtest.h>

using namespace reelvane;
using testutil::queryRows;
using testutil::queryText;
using testutil::Rows;

namespace {
class TaskRepo : public testutil::RepoFixture {};
} // namespace

TEST_F(TaskRepo, GetByIdFillsProviderAndModel) {
    model::Task t = addTask("k1", 1, &sora2pro);
    auto got = tasks->GetByID(t.ID);
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(got->Prompt, "prompt 1");
    ASSERT_TRUE(got->Provider);
    EXPECT_EQ(got->Provider->Name, "sora2m");
    // Relations are filled one level deep: the provider comes without its models and the model
    // without its provider.
    EXPECT_TRUE(got->Provider->Models.empty());
    ASSERT_TRUE(got->Model);
    EXPECT_EQ(got->Model->Name, "sora-2-pro");
    EXPECT_FALSE(got->Model->Provider);

    auto missing = tasks->GetByID("no-such-id");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().isNotFound());
    EXPECT_EQ(missing.error().text, "record not found");
}

TEST_F(TaskRepo, RelationRowsThatAreGoneLeaveTheRelationEmpty) {
    model::Task t = addTask("k1", 1);
    // The task keeps an id that no longer leads to a model; the lookup must still succeed, with
    // only that relation left empty.
    testutil::execSql(*db, "DELETE FROM models");
    auto got = tasks->GetByID(t.ID);
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_TRUE(got->Provider);
    EXPECT_FALSE(got->Model);
}

TEST_F(TaskRepo, GetByIdAndApiKeyNeedsBothToMatch) {
    model::Task t = addTask("k1", 1);
    EXPECT_TRUE(tasks->GetByIDAndAPIKey(t.ID, "k1"));
    // A wrong key, one differing only in case, an empty one and an unknown id all give the same
    // not found. The empty key is no wildcard here, as it is when listing.
    for (auto [id, key] :
         {std::pair<std::string, std::string>{t.ID, "k2"}, {t.ID, "K1"}, {t.ID, ""}, {"x", "k1"}}) {
        auto got = tasks->GetByIDAndAPIKey(id, key);
        ASSERT_FALSE(got) << key;
        EXPECT_TRUE(got.error().isNotFound());
    }
}

TEST_F(TaskRepo, UpdateSetsTheNamedColumnsAndUpdatedAtOfThatTaskOnly) {
    model::Task a = addTask("k1", 1);
    model::Task b = addTask("k1", 2);
    const Timestamp done = at(30, std::chrono::hours(8));
    // A null pointer writes SQL NULL. The offset is part of the stored value: 08:30 UTC written at
    // +8 hours is kept as 16:30:00+08:00.
    auto st = tasks->Update(a.ID, {{"status", model::TaskStatus::Completed},
                                   {"progress", 100},
                                   {"video_url", "https://v/1.mp4"},
                                   {"completed_at", done},
                                   {"watermark", true},
                                   {"error_message", nullptr}});
    ASSERT_TRUE(st) << st.error().text;

    auto got = tasks->GetByID(a.ID);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->Status, "completed");
    EXPECT_EQ(got->Progress, 100);
    EXPECT_EQ(got->VideoURL, "https://v/1.mp4");
    EXPECT_EQ(got->CompletedAt, done); // the offset it was written with
    EXPECT_TRUE(got->Watermark);
    EXPECT_FALSE(got->ErrorMessage);
    EXPECT_EQ(got->Prompt, "prompt 1");
    // Update sets this column itself, in UTC, without its being named; the next test shows that
    // naming it is refused.
    EXPECT_GT(got->UpdatedAt.at, a.UpdatedAt.at);
    EXPECT_EQ(got->UpdatedAt.offset, std::chrono::seconds(0));
    EXPECT_EQ(queryText(*db, "SELECT completed_at FROM tasks WHERE status = 'completed'"),
              "2026-01-10 16:30:00+08:00");

    auto other = tasks->GetByID(b.ID);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->Status, "pending");
    EXPECT_EQ(other->UpdatedAt, b.UpdatedAt);

    // Back to null.
    ASSERT_TRUE(tasks->Update(a.ID, {{"video_url", nullptr}}));
    EXPECT_FALSE(tasks->GetByID(a.ID)->VideoURL);
}

TEST_F(TaskRepo, UpdateOfAnUnknownIdIsNoErrorAndUnknownColumnsAreRefused) {
    model::Task a = addTask("k1", 1);
    EXPECT_TRUE(tasks->Update("no-such-id", {{"status", "failed"}}));

    for (const char* column : {"nope", "status = 'x', prompt", "id", "updated_at", "provider"}) {
        // The valid progress stands beside the refused column to show that one bad name stops the
        // whole update: progress is still 0 afterwards. SQL cannot bind a column name as a
        // parameter, and the second name here would read as SQL if it were pasted in.
        auto st = tasks->Update(a.ID, {{"progress", 50}, {column, "x"}});
        ASSERT_FALSE(st) << column;
        EXPECT_EQ(st.error().text, std::string("cannot update task column \"") + column + "\"");
    }
    EXPECT_EQ(queryRows(*db, "SELECT id, progress, status FROM tasks"),
              (Rows{{a.ID, "0", "pending"}}));
}

TEST_F(TaskRepo, DeleteOnlyTheKeysOwnTask) {
    model::Task a = addTask("k1", 1);
    auto st = tasks->Delete(a.ID, "k2");
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().isNotFound());
    EXPECT_EQ(queryText(*db, "SELECT count(*) FROM tasks"), "1");

    EXPECT_TRUE(tasks->Delete(a.ID, "k1"));
    auto again = tasks->Delete(a.ID, "k1");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().text, "record not found");
}

TEST_F(TaskRepo, DeleteByApiKeyCountsTheKeysTasks) {
    for (int i = 0; i < 3; ++i)
        addTask("k1", i);
    addTask("k2", 9);
    // Deleting nothing is a success with a count of zero, unlike Delete on a single task.
    auto none = tasks->DeleteByAPIKey("nobody");
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, 0);
    auto n = tasks->DeleteByAPIKey("k1");
    ASSERT_TRUE(n);
    EXPECT_EQ(*n, 3);
    EXPECT_EQ(queryRows(*db, "SELECT api_key FROM tasks"), (Rows{{"k2"}}));
}

// A gateway's answer lands only on the hand-over that sent it: a retry starts the next one, and a
// retry that read the task before another retry began cannot reuse that one's number.
TEST_F(TaskRepo, ASubmissionAnswerAppliesOnlyToItsOwnPendingAttempt) {
    model::Task a = addTask("k1", 1);
    ASSERT_EQ(a.SubmitAttempt, 0);
    const repository::TaskColumns accepted{{"status", "submitted"}, {"external_task_id", "ext-0"}};

    // The attempt number still matches here; the answer is refused because the task is no longer
    // pending.
    ASSERT_TRUE(tasks->Update(a.ID, {{"status", "cancelled"}}));
    EXPECT_FALSE(tasks->ApplySubmissionAnswer(a.ID, 0, accepted).value()) << "cancelled";

    // A retry names the attempt it read. When that is still the current one, the task goes back to
    // pending and the number rises from 0 to 1, which shuts out the late answer to attempt 0.
    ASSERT_TRUE(tasks->ResetForRetry(a.ID, "k1", 0, {}).value());
    EXPECT_EQ(tasks->GetByID(a.ID)->SubmitAttempt, 1);
    EXPECT_FALSE(tasks->ApplySubmissionAnswer(a.ID, 0, accepted).value()) << "superseded";
    EXPECT_EQ(queryRows(*db, "SELECT status, external_task_id FROM tasks"),
              (Rows{{"pending", "NULL"}}));

    // Attempt 1 is cancelled and fails; a retry still holding attempt 0 is refused.
    ASSERT_TRUE(tasks->Update(a.ID, {{"status", "failed"}}));
    EXPECT_FALSE(tasks->ResetForRetry(a.ID, "k1", 0, {}).value());
    EXPECT_FALSE(tasks->ResetForRetry(a.ID, "k2", 1, {}).value()) << "another key";
    // Now attempt 2 is current and pending, so an answer to attempt 1 is refused and the one to
    // attempt 2 is stored.
    ASSERT_TRUE(tasks->ResetForRetry(a.ID, "k1", 1, {}).value());

    EXPECT_FALSE(tasks->ApplySubmissionAnswer(a.ID, 1, accepted).value());
    EXPECT_TRUE(tasks->ApplySubmissionAnswer(a.ID, 2, accepted).value());
    EXPECT_EQ(queryRows(*db, "SELECT status, external_task_id, submit_attempt FROM tasks"),
              (Rows{{"submitted", "ext-0", "2"}}));
}

#pragma once

#include "database/sqlite.h"
#include "database/value.h"
#include "model/task.h"
#include "model/task_log.h"
#include "repository/stats.h"
#include "support/error.h"
#include "support/time_text.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reelvane::repository {

// New values by column name of the tasks table, for Update.
using TaskColumns = std::map<std::string, database::Value, std::less<>>;

// One page of a filtered list and the number of all tasks the filter matches.
struct TaskList {
    std::vector<model::Task> Tasks;
    int64_t Total = 0;
};

// The user's marks a list can be narrowed to.
struct LibraryFilter {
    bool starredOnly = false;
    // A tag the task carries, compared as model::tagKey compares; empty for none.
    std::string_view tag;

    bool active() const { return starredOnly || !tag.empty(); }
};

// One tag of a key's tasks and how many of them carry it.
struct TagCount {
    std::string Tag;
    int64_t Count = 0;
};

// A task's downloaded files as the clean-up weighs them.
struct DownloadedFiles {
    std::string ID;
    bool Starred = false;
    std::optional<std::string> Video;
    std::optional<std::string> Thumbnail;
    // When the task completed (created, when it never recorded that).
    Timestamp CompletedAt;
};

// What one provider's tasks cost in one period.
struct ProviderSpend {
    std::string Provider;
    // Tasks handed to the gateway (accepted, or being sent).
    int64_t Tasks = 0;
    // Of them, those whose price was unknown when they were made; their cost is not in CostMicros.
    int64_t Unknown = 0;
    int64_t CostMicros = 0;
};

struct SpendReport {
    std::vector<ProviderSpend> Today;
    std::vector<ProviderSpend> Month;
    std::vector<ProviderSpend> All;
};

// Where one page of a walk over a changing set of tasks ended: the row id and the id of its
// last row. The next page starts strictly after it, so rows that leave or join the set meanwhile
// never shift the pages.
struct TaskCursor {
    int64_t sortKey = 0;
    std::string id;
};

struct TaskPage {
    std::vector<model::Task> Tasks;
    // Absent after the last page.
    std::optional<TaskCursor> Next;
};

// One task as the CSV report shows it.
struct TaskReportRow {
    std::string ID;
    std::string Prompt;
    int64_t Duration = 0;
    std::string AspectRatio;
    // The first reference image with a web address; local copies cannot be sent again.
    std::string ImageURL;
    std::optional<std::string> Style;
    std::string ProviderName;
    std::string ModelName;
    std::string Status;
    std::optional<std::string> ExternalTaskID;
    std::optional<std::string> LocalVideoPath;
    std::optional<std::string> ErrorMessage;
    Timestamp CreatedAt;
    std::optional<Timestamp> CompletedAt;
};

// The filters of List that a report takes.
struct TaskReportFilter {
    std::string_view providerName;
    std::string_view status;
    std::string_view search;
};

// Where a report page ended: the created_at text and the id of its last row.
struct TaskReportCursor {
    std::string createdAt;
    std::string id;
};

struct TaskReportPage {
    std::vector<TaskReportRow> Rows;
    // Absent after the last page.
    std::optional<TaskReportCursor> Next;
};

// The unfinished work of all keys.
struct Backlog {
    int64_t polls = 0;
    int64_t downloads = 0;
};

// How long the last completed tasks of one model took from creation to completion.
struct CompletionDurations {
    std::string Provider;
    std::string Model;
    // Newest completion first.
    std::vector<double> Seconds;
};

// Conditions a guarded update puts on the row; each applies only when given.
struct TaskGuard {
    // The row's status is one of these.
    std::vector<std::string_view> statuses;
    // The row's external id is exactly this.
    std::optional<std::string> externalTaskId;
    std::optional<std::string> apiKey;
    // The row is still in this hand-over to its gateway.
    std::optional<std::int64_t> submitAttempt;
};

// The first queued task of one provider.
struct QueueHead {
    std::string ProviderName;
    std::string TaskID;
    int64_t QueueOrder = 0;
};

// Queued tasks of one model of one key.
struct QueuedModelCount {
    std::string Provider;
    std::string Model;
    int64_t Count = 0;
};

// Every read and write of the tasks table. Holds nothing but the shared database handle; safe to
// use from any thread. Tasks come back with their Provider and Model filled where stated.
class TaskRepository {
public:
    explicit TaskRepository(std::shared_ptr<database::Database> db) : db_(std::move(db)) {}

    // Inserts the task; its id, timestamps and defaults are filled into `task`.
    Status Create(model::Task& task);
    // Provider and Model filled. Not found when no task has that id.
    Result<model::Task> GetByID(std::string_view id);
    // Provider and Model filled. Not found unless a task has that id and that key.
    Result<model::Task> GetByIDAndAPIKey(std::string_view id, std::string_view apiKey);
    // Sets the named columns and updated_at of the task with that id; an unknown id changes
    // nothing and is no error. A name that is not an updatable task column fails the whole call.
    Status Update(std::string_view id, const TaskColumns& columns);
    // Newest first; empty filters match everything. `search` keeps the tasks whose prompt holds it
    // (every character literal; ASCII letters in any case). The limit becomes 50 when 0 or less and
    // at most 100; a negative offset counts as 0. `library` narrows it to starred or tagged tasks.
    // Provider and Model filled.
    Result<TaskList> List(std::string_view apiKey, std::string_view providerName,
                          std::string_view status, int limit, int offset,
                          std::string_view search = {}, const LibraryFilter& library = {});
    // The tags of the key's tasks, the most used first, then by tag; a tag spelt in several cases
    // is one entry.
    Result<std::vector<TagCount>> ListTags(std::string_view apiKey);
    // The key's tasks whose download is completed, with their files, in no particular order.
    Result<std::vector<DownloadedFiles>> GetDownloadedFiles(std::string_view apiKey);
    // Turns the key's task to download status "removed" with no local files, but only while its
    // download is completed and it is not starred; says whether it did.
    Result<bool> MarkFilesRemoved(std::string_view id, std::string_view apiKey);
    // What the key's tasks handed to a gateway cost: since `dayStart`, since `monthStart` (UTC
    // times) and in all, per provider name. A task counts from when it was sent (made, for one
    // sent before that was kept).
    Result<SpendReport> GetSpend(std::string_view apiKey, const Timestamp& dayStart,
                                 const Timestamp& monthStart);
    // The known cost of the tasks of every key sent since `since` (a UTC time), in millionths.
    Result<int64_t> GetSpentSince(const Timestamp& since);
    // The key's tasks meeting `filter` as List finds them, newest first, the page after `after`
    // (the first when absent). Each page is its own statement, so a long report never holds the
    // database between pages.
    Result<TaskReportPage> ReportPage(std::string_view apiKey, const TaskReportFilter& filter,
                                      const std::optional<TaskReportCursor>& after, int limit);
    // The key's tasks among `ids` (at most kMaxReportIds), in no particular order; unknown ids
    // and other keys' tasks are left out.
    Result<std::vector<TaskReportRow>> ReportRows(std::string_view apiKey,
                                                  const std::vector<std::string>& ids);
    static constexpr std::size_t kMaxReportIds = 500;
    // For every model of the catalogue: the durations of the key's last `perModel` completed
    // tasks of it.
    Result<std::vector<CompletionDurations>> GetCompletionDurations(std::string_view apiKey,
                                                                    int perModel);
    // Submitted or processing tasks with an external id, of every key: never polled first, then the
    // longest waiting. Provider filled.
    Result<std::vector<model::Task>> GetPendingTasks(int limit);
    // Completed tasks with a video address whose download is pending, or was cut off while
    // downloading, of every key, oldest completion first (none first). No relations.
    Result<std::vector<model::Task>> GetDownloadPendingTasks(int limit);
    // The tasks of GetPendingTasks walked page by page in the order they were stored: the page
    // after `after` (the first when absent). Each page is a short statement however large the set.
    Result<TaskPage> GetPendingTasksPage(const std::optional<TaskCursor>& after, int limit);
    // The tasks of GetDownloadPendingTasks walked the same way.
    Result<TaskPage> GetDownloadPendingTasksPage(const std::optional<TaskCursor>& after, int limit);
    // Ids of submitted or processing tasks with an external id, of every key, not written since
    // `before` (a UTC time), the longest silent first.
    Result<std::vector<std::string>> GetSilentInFlightTasks(const Timestamp& before, int limit);
    // Update, but only when the row meets `guard`; says whether it did.
    Result<bool> UpdateGuarded(std::string_view id, const TaskGuard& guard,
                               const TaskColumns& columns);
    // Fails at most `limit` of the tasks still "pending" that were last written before `before`:
    // submissions that the end of an earlier run cut off. Gives how many (fewer than `limit` once
    // none are left), so that a large backlog is worked off in short statements.
    Result<int64_t> FailInterruptedSubmissions(const Timestamp& before, std::string_view message,
                                               int limit);
    // About how many tasks wait for a poll (submitted or processing) and for a download
    // (completed, download pending or cut off), read from the per-key counts.
    Result<Backlog> CountBacklog();
    // Writes a gateway's answer to a submission onto the task, but only while the task is still
    // "pending" in `attempt`, the hand-over that sent it: the answer for an attempt that was
    // cancelled or superseded by a retry is never applied. Says whether it was.
    Result<bool> ApplySubmissionAnswer(std::string_view id, std::int64_t attempt,
                                       const TaskColumns& columns);
    // In one transaction: when the task of that key is failed or cancelled and still in
    // `attempt`, stores `logs` and puts the task back to "pending" in attempt + 1, with its
    // outcome cleared. Says whether it did.
    Result<bool> ResetForRetry(std::string_view id, std::string_view apiKey, std::int64_t attempt,
                               std::vector<model::TaskLog> logs);
    // Stores the tasks, each with its status as given, in one transaction: all or none. Queued
    // ones go to the back of the queue in the order given.
    Status CreateQueued(std::vector<model::Task>& tasks);
    // The first queued task of each provider that has one, first in queue order.
    Result<std::vector<QueueHead>> GetQueueHeads();
    // Takes the task out of the queue to send it now: "pending", with its sending time. Gives the
    // task as it then is (Provider and Model filled), none when it was no longer queued.
    Result<std::optional<model::Task>> ClaimQueued(std::string_view id);
    // Puts the key's queued task first (or last) in the queue; false when there is no such task.
    Result<bool> MoveQueued(std::string_view id, std::string_view apiKey, bool front);
    // Fills QueuePosition of the queued tasks among `tasks`: 1 for the next one to be sent.
    Status FillQueuePositions(std::vector<model::Task>& tasks);
    // Which failed tasks of the key RequeueFailed puts back, and the log rows each one gets.
    // Receives the task with its Provider and Model names; none leaves it failed.
    using RequeueCheck = std::function<std::optional<std::vector<model::TaskLog>>(const model::Task&)>;
    // In one transaction: every failed task of the key (of that provider when not empty) that
    // `check` admits goes to the back of the queue in its next hand-over attempt, its outcome
    // cleared, oldest first. Gives how many.
    Result<int64_t> RequeueFailed(std::string_view apiKey, std::string_view providerName,
                                  const RequeueCheck& check);
    // The key's queued tasks counted by model (models with none left out).
    Result<std::vector<QueuedModelCount>> CountQueuedByModel(std::string_view apiKey);
    // Adds one row to the task's log.
    Status AddLog(std::string_view taskId, model::TaskLog log);
    // The task's log rows, oldest first.
    Result<std::vector<model::TaskLog>> GetLogs(std::string_view taskId);
    // Counts of the key's tasks (of that provider when the name is not empty). A failed query
    // leaves zeros; never an error.
    Stats GetStatsByAPIKey(std::string_view apiKey, std::string_view providerName);
    // Deletes the task if it belongs to the key; not found otherwise.
    Status Delete(std::string_view id, std::string_view apiKey);
    // Deletes every task of the key and gives how many there were.
    Result<int64_t> DeleteByAPIKey(std::string_view apiKey);

private:
    // Whether the prompt search index exists (an SQLite without FTS5 has none).
    Result<bool> searchIndexed(database::Connection& conn);
    // Whether a search for `search` goes through the index.
    Result<bool> useSearchIndex(database::Connection& conn, std::string_view search);

    std::shared_ptr<database::Database> db_;
    // -1 until first asked.
    std::atomic<int> searchIndex_{-1};
};

std::shared_ptr<TaskRepository> NewTaskRepository(std::shared_ptr<database::Database> db);

} // namespace reelvane::repository

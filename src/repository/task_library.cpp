/*
 * Answers questions about one access key's tasks: how often each tag is used, which tasks have
 * downloaded files, and whether a task could be marked as having its files removed. The listing
 * and the marking are separate calls, so the UPDATE tests the task's state again instead of
 * relying on an earlier listing.
 */
#include "repository/task_repository.h"

#include "model/status.h"

namespace reelvane::repository {

using database::Statement;

// Tags are grouped by tag_key, and tag_key also breaks ties, so tags with equal counts keep a
// fixed order.
Result<std::vector<TagCount>> TaskRepository::ListTags(std::string_view apiKey) {
    // min(tag): one spelling of a tag kept in several cases, the same at every call.
    static constexpr std::string_view sql =
        "SELECT min(tag), count(*) AS n FROM task_tags WHERE api_key = ? GROUP BY tag_key "
        "ORDER BY n DESC, tag_key";
    auto conn = db_->connect();
    Statement st = TRY(conn.prepare(sql));
    st.bindText(1, apiKey);
    return st.collect([](const Statement& row) {
        return TagCount{row.columnText(0), row.columnInt(1)};
    });
}

Result<std::vector<DownloadedFiles>> TaskRepository::GetDownloadedFiles(std::string_view apiKey) {
    // Starred tasks are listed too, with their flag, although MarkFilesRemoved leaves them alone.
    // A task without a completion time falls back to its creation time.
    static constexpr std::string_view sql =
        "SELECT id, starred, local_video_path, local_thumb_path, coalesce(completed_at, created_at) "
        "FROM tasks WHERE api_key = ? AND download_status = ?";
    auto conn = db_->connect();
    Statement st = TRY(conn.prepare(sql));
    st.bindText(1, apiKey).bindText(2, model::DownloadStatus::Completed);
    return st.collect([](const Statement& row) {
        DownloadedFiles f;
        f.ID = row.columnText(0);
        f.Starred = row.columnInt(1) != 0;
        f.Video = row.columnOptText(2);
        f.Thumbnail = row.columnOptText(3);
        // A time that cannot be parsed leaves CompletedAt at its default and does not fail the
        // whole list.
        if (auto when = parseDbText(row.columnText(4)))
            f.CompletedAt = *when;
        return f;
    });
}

Result<bool> TaskRepository::MarkFilesRemoved(std::string_view id, std::string_view apiKey) {
    // Test and change are one statement, so a task starred just before it runs keeps its paths and
    // status.
    static constexpr std::string_view sql =
        "UPDATE tasks SET download_status = ?, local_video_path = NULL, local_thumb_path = NULL, "
        "updated_at = ? WHERE id = ? AND api_key = ? AND download_status = ? AND starred = 0";
    auto conn = db_->connect();
    Statement st = TRY(conn.prepare(sql));
    st.bindText(1, model::DownloadStatus::Removed);
    st.bind(2, nowUtc());
    st.bindText(3, id).bindText(4, apiKey).bindText(5, model::DownloadStatus::Completed);
    TRY(st.run());
    // Counts the rows of the UPDATE just run on this connection, so no other write may come
    // between. False means an unknown id, another key's task, a starred one, or one not in the
    // completed download state, such as at a second call.
    return conn.changes() > 0;
}

} // namespace reelvane::repository

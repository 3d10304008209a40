#include "repository/task_repository.h"

#include "model/status.h"

namespace reelvane::repository {

Result<std::vector<TagCount>> TaskRepository::ListTags(std::string_view apiKey) {
    // min(tag): one spelling of a tag kept in several cases, the same at every call.
    static constexpr std::string_view sql =
        "SELECT min(tag), count(*) AS n FROM task_tags WHERE api_key = ? GROUP BY tag_key "
        "ORDER BY n DESC, tag_key";
    auto conn = db_->connect();
    auto st = conn.prepare(sql);
    if (!st)
        return fail(st.error());
    st->bindText(1, apiKey);
    std::vector<TagCount> out;
    while (true) {
        auto row = st->step();
        if (!row)
            return fail(row.error());
        if (!*row)
            return out;
        out.push_back({st->columnText(0), st->columnInt(1)});
    }
}

Result<std::vector<DownloadedFiles>> TaskRepository::GetDownloadedFiles(std::string_view apiKey) {
    static constexpr std::string_view sql =
        "SELECT id, starred, local_video_path, local_thumb_path, coalesce(completed_at, created_at) "
        "FROM tasks WHERE api_key = ? AND download_status = ?";
    auto conn = db_->connect();
    auto st = conn.prepare(sql);
    if (!st)
        return fail(st.error());
    st->bindText(1, apiKey).bindText(2, model::DownloadStatus::Completed);
    std::vector<DownloadedFiles> out;
    while (true) {
        auto row = st->step();
        if (!row)
            return fail(row.error());
        if (!*row)
            return out;
        DownloadedFiles f;
        f.ID = st->columnText(0);
        f.Starred = st->columnInt(1) != 0;
        f.Video = st->columnOptText(2);
        f.Thumbnail = st->columnOptText(3);
        if (auto when = parseDbText(st->columnText(4)))
            f.CompletedAt = *when;
        out.push_back(std::move(f));
    }
}

Result<bool> TaskRepository::MarkFilesRemoved(std::string_view id, std::string_view apiKey) {
    static constexpr std::string_view sql =
        "UPDATE tasks SET download_status = ?, local_video_path = NULL, local_thumb_path = NULL, "
        "updated_at = ? WHERE id = ? AND api_key = ? AND download_status = ? AND starred = 0";
    auto conn = db_->connect();
    auto st = conn.prepare(sql);
    if (!st)
        return fail(st.error());
    st->bindText(1, model::DownloadStatus::Removed);
    st->bind(2, nowUtc());
    st->bindText(3, id).bindText(4, apiKey).bindText(5, model::DownloadStatus::Completed);
    if (auto done = st->run(); !done)
        return fail(done.error());
    return conn.changes() > 0;
}

} // namespace reelvane::repository

/*
 * Frees disk space by deleting the downloaded files of tasks, oldest completion first, chosen by
 * age, by a total size to keep, or both. cleanUp weighs the downloaded tasks through one
 * FolderGuard, walks them in order, marks each chosen task in the repository and then deletes its
 * files. A dry run takes the same path without marking or deleting.
 */
#include "library/cleanup.h"

#include "library/media_record.h"
#include "repository/task_repository.h"
#include "support/logger.h"

#include <boost/json.hpp>

#include <algorithm>

namespace reelvane::library {

namespace fs = std::filesystem;

namespace {

struct Candidate {
    // Points into the vector cleanUp got from the repository, which must stay alive and unchanged
    // while candidates are in use.
    const repository::DownloadedFiles* task = nullptr;
    std::vector<fs::path> files; // those that exist
    std::int64_t bytes = 0;
    bool removable = true;
};

Candidate weigh(const repository::DownloadedFiles& t, FolderGuard& guard) {
    Candidate c{&t};
    std::vector<fs::path> paths;
    if (t.Video && !t.Video->empty()) {
        paths.emplace_back(*t.Video);
        paths.push_back(sidecarPath(*t.Video));
    }
    if (t.Thumbnail && !t.Thumbnail->empty())
        paths.emplace_back(*t.Thumbnail);
    for (auto& p : paths) {
        const auto found = guard.find(p);
        if (found.place == FolderGuard::Place::Missing)
            continue;
        if (found.place == FolderGuard::Place::Outside) {
            // One file outside the folders bars the whole task from removal, but its other files
            // still count towards bytes.
            c.removable = false;
            continue;
        }
        c.bytes += found.bytes;
        c.files.push_back(std::move(p));
    }
    return c;
}

} // namespace

Result<CleanupResult> cleanUp(repository::TaskRepository& repo, const std::vector<Folder>& folders,
                              std::string_view apiKey, const CleanupRequest& request,
                              const Timestamp& now) {
    auto downloaded = TRY(repo.GetDownloadedFiles(apiKey));
    FolderGuard guard(folders);

    std::vector<Candidate> all;
    all.reserve(downloaded.size());
    CleanupResult r;
    r.dryRun = request.dryRun;
    std::int64_t total = 0;
    for (const auto& t : downloaded) {
        all.push_back(weigh(t, guard));
        // Starred files count towards the total that keepBytes is compared with, though they are
        // never chosen.
        total += all.back().bytes;
        if (t.Starred)
            r.starredBytes += all.back().bytes;
    }
    std::ranges::sort(all, [](const Candidate& a, const Candidate& b) {
        return a.task->CompletedAt.at < b.task->CompletedAt.at;
    });

    const auto cutoff = request.olderThanDays
                            ? std::optional(now.at - std::chrono::days(*request.olderThanDays))
                            : std::nullopt;
    std::int64_t remaining = total;
    for (const auto& c : all) {
        if (c.task->Starred)
            continue;
        const bool old = cutoff && c.task->CompletedAt.at < *cutoff;
        // remaining falls with each chosen task: at 100 with 60 to keep and tasks of 30, 25 and
        // 45, the first two go and the third stays.
        const bool over = request.keepBytes && remaining > *request.keepBytes;
        if (!old && !over)
            continue;
        // remaining is not lowered here, so younger tasks have to make up for the skipped one.
        if (!c.removable) {
            ++r.skipped;
            continue;
        }
        if (!request.dryRun) {
            // Marked before the files go, because the repository can still decline the task, and
            // its files must then stay.
            auto marked = TRY(repo.MarkFilesRemoved(c.task->ID, apiKey));
            if (!marked)
                continue; // starred or downloaded again meanwhile
            for (const auto& f : c.files) {
                std::error_code ec;
                // remove also returns false for a file that is already gone; only a set error code
                // counts as failed.
                if (!fs::remove(f, ec) && ec) {
                    ++r.failed;
                    log::warn("清理文件失败", {{"taskId", c.task->ID},
                                               {"path", f.string()},
                                               {"error", ec.message()}});
                }
            }
        }
        ++r.count;
        r.bytes += c.bytes;
        remaining -= c.bytes;
        // The list of ids is capped, while count and bytes go on, so a caller must not take its
        // length for the number of tasks.
        if (r.taskIds.size() < CleanupResult::kMaxListedIds)
            r.taskIds.push_back(c.task->ID);
    }
    r.remainingBytes = remaining;
    if (!request.dryRun && r.count > 0)
        log::info("已清理文件", {{"count", r.count}, {"bytes", r.bytes}});
    return r;
}

boost::json::object toJson(const CleanupResult& r) {
    boost::json::array ids;
    for (const auto& id : r.taskIds)
        ids.emplace_back(id);
    return {{"dryRun", r.dryRun},           {"count", r.count},
            {"bytes", r.bytes},             {"taskIds", std::move(ids)},
            {"remainingBytes", r.remainingBytes}, {"starredBytes", r.starredBytes},
            {"skipped", r.skipped},         {"failed", r.failed}};
}

} // namespace reelvane::library

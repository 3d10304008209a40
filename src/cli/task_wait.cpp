/*
 * Waits for a set of tasks by joining whole records from feed.read with partial updates from
 * feed.next. Each task read so far sits in one of two maps, open or ended, and take is the one
 * place that moves it between them and reports it. The wait is over when open is empty; a failed
 * read ends it early with that error, and the records gathered so far are dropped.
 */
#include "cli/task_wait.h"

#include "cli/json_text.h"
#include "model/status.h"

namespace reelvane::cli {

namespace {

namespace json = boost::json;
using model::TaskStatus;

// With needFile, a completed task whose download is "pending" or "downloading" is not settled yet.
// A task with another final status is settled at once, since no file is waited for.
bool settled(const json::object& task, bool needFile) {
    const auto status = textOf(task, "status");
    if (!TaskStatus::isFinal(status))
        return false;
    const auto download = textOf(task, "downloadStatus");
    return !needFile || status != TaskStatus::Completed ||
           (download != "pending" && download != "downloading");
}

} // namespace

Outcome<std::map<std::string, json::object>>
followTasks(const std::vector<std::string>& ids, bool needFile, const TaskFeed& feed,
            const std::function<void(const json::object& task, bool ended)>& changed) {
    std::map<std::string, json::object> ended, open;
    // The callback runs before the record is moved into a map. The id must not be a reference to a
    // key in open, because erase would destroy it before ended[id] uses it.
    const auto take = [&](const std::string& id, json::object task) {
        const bool done = settled(task, needFile);
        changed(task, done);
        if (done) {
            open.erase(id);
            ended[id] = std::move(task);
        } else {
            open[id] = std::move(task);
        }
    };
    const auto read = [&](const std::string& id) -> Outcome<void> {
        take(id, TRY(feed.read(id)));
        return {};
    };

    for (const auto& id : ids) {
        // An id listed twice is read and reported once here.
        if (ended.contains(id) || open.contains(id))
            continue;
        TRY(read(id));
    }
    while (!open.empty()) {
        auto update = feed.next();
        // The ids are copied first because read changes open, which must not happen while it is
        // being iterated.
        if (!update) {
            // Quiet for a while, or the socket was lost: an update may have been missed.
            std::vector<std::string> pending;
            for (const auto& [id, task] : open)
                pending.push_back(id);
            for (const auto& id : pending)
                TRY(read(id));
            continue;
        }
        const auto id = textOf(*update, "id");
        const auto found = open.find(id);
        // Updates for tasks outside this wait, or for those already ended, are ignored.
        if (found == open.end())
            continue;
        // Fields the update leaves out keep their last known value. If the stored record has
        // downloadStatus "pending" and the update brings only a completed status, the merged
        // record still shows the pending download, so with needFile the wait goes on.
        json::object merged = found->second;
        for (const auto& [key, value] : *update)
            merged[key] = value;
        // A merged record that looks settled is not reported itself: the task is read again, and
        // take judges that fresh record, so the task stays open if it turns out not to be settled.
        if (!settled(merged, needFile)) {
            take(id, std::move(merged));
            continue;
        }
        // The update carries what changed; the answer is the whole record.
        TRY(read(id));
    }
    return ended;
}

} // namespace reelvane::cli

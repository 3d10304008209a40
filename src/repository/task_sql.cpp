/*
 * Builds the SQL text shared by the task queries and turns result rows back into tasks. The joined
 * select fixes a column order of task, provider, model, and readRow relies on the same offsets.
 * Search text and update values are bound as parameters, so the order in which placeholders are
 * written must match the order in which values are bound.
 */
#include "repository/task_sql.h"

#include "database/provider_rows.h"
#include "database/schema.h"
#include "model/status.h"

#include <fmt/format.h>

namespace reelvane::repository::task_sql {

namespace {

// The tasks matching a prompt search, driven by the full-text index: CROSS JOIN keeps the index
// first, so a rare term never walks all of a key's tasks.
constexpr std::string_view searchedTasks = "tasks_fts f CROSS JOIN tasks t ON t.rowid = f.rowid";

// A LIKE pattern finding the text anywhere, its wildcards and the escape character literal.
std::string likeContains(std::string_view text) {
    // For example, 50%_a becomes %50\%\_a%, where only the outer percent signs act as wildcards.
    std::string out = "%";
    for (const char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "%";
}

} // namespace

// The source passed in must expose the tasks table as t, because the column list and both joins
// refer to it.
std::string selectWithRelations(std::string_view from) {
    return fmt::format("SELECT {}, {}, {} FROM {} LEFT JOIN providers p ON p.id = t.provider_id "
                       "LEFT JOIN models m ON m.id = t.model_id",
                       database::taskColumnList("t"), database::providerColumnList("p"),
                       database::modelColumnList("m"), from);
}

// Tasks with their provider and model rows, which a missing row leaves absent.
const std::string& selectWithRelations() {
    static const std::string sql = selectWithRelations("tasks t");
    return sql;
}

Result<model::Task> readRow(const Statement& st, int relations) {
    auto task = database::readTask(st, 0);
    if (!task)
        return task;
    // A null first column marks a join that found no row, so the relation stays absent. Without
    // the flag the provider columns are not touched, which lets a statement that selects only task
    // columns be read too.
    if ((relations & WithProvider) && !st.isNull(providerFirst)) {
        auto p = database::readProvider(st, providerFirst);
        if (!p)
            return fail(p.error());
        task->Provider = std::move(*p);
    }
    if ((relations & WithModel) && !st.isNull(modelFirst)) {
        auto m = database::readModel(st, modelFirst);
        if (!m)
            return fail(m.error());
        task->Model = std::move(*m);
    }
    return task;
}

Result<std::vector<model::Task>> readAll(Statement& st, int relations) {
    // An error on a later row discards the tasks read so far; no partial list is returned.
    std::vector<model::Task> out;
    while (true) {
        auto row = st.step();
        if (!row)
            return fail(row.error());
        if (!*row)
            return out;
        auto task = readRow(st, relations);
        if (!task)
            return fail(task.error());
        out.push_back(std::move(*task));
    }
}

// Quoting makes FTS5 take words such as AND or NOT as text. Inner quotes are doubled: say "hi"
// becomes "say ""hi""".
std::string ftsPhrase(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

// The returned text must be used as the query's source, since the indexed condition refers to the
// alias f, which only that source defines.
std::string_view addSearch(Filter& f, std::string_view search, bool indexed) {
    if (search.empty())
        return "tasks t";
    if (indexed) {
        f.add("f.tasks_fts MATCH ?", ftsPhrase(search));
        return searchedTasks;
    }
    // LIKE would end its pattern at a zero byte, so such a search uses instr, which compares the
    // full length.
    if (search.find('\0') != std::string_view::npos)
        f.add("instr(t.prompt, ?) > 0", search);
    else
        f.add("t.prompt LIKE ? ESCAPE '\\'", likeContains(search));
    return "tasks t";
}

namespace {

// Column names cannot be bound and go into the SQL text, so only known ones pass. updated_at is
// refused because prepareTaskUpdate sets it itself.
bool isUpdatable(std::string_view column) {
    return column != "id" && column != "updated_at" && database::isTaskColumn(column);
}

} // namespace

Result<Statement> prepareTaskUpdate(database::Connection& conn, std::string_view id,
                                    const TaskGuard& guard, const TaskColumns& columns) {
    std::string sql = "UPDATE tasks SET ";
    for (const auto& [name, value] : columns) {
        if (!isUpdatable(name))
            return fail(fmt::format("cannot update task column \"{}\"", name));
        sql += fmt::format("\"{}\" = ?, ", name);
    }
    // Follows the trailing comma of the loop, so the statement is also valid when columns is
    // empty.
    sql += "updated_at = ? WHERE id = ?";
    // An empty list adds no status condition, rather than one that no row could meet.
    if (!guard.statuses.empty()) {
        sql += " AND status IN (?";
        for (std::size_t i = 1; i < guard.statuses.size(); ++i)
            sql += ", ?";
        sql += ")";
    }
    if (guard.externalTaskId)
        sql += " AND external_task_id = ?";
    if (guard.apiKey)
        sql += " AND api_key = ?";
    if (guard.submitAttempt)
        sql += " AND submit_attempt = ?";

    auto st = conn.prepare(sql);
    if (!st)
        return fail(st.error());
    // Repeats the order in which the placeholders were written. For columns progress and status,
    // one guard status and an attempt, positions 1 and 2 are the columns, 3 updated_at, 4 the id,
    // 5 the guard status and 6 the attempt. A new guard condition must be added at the same place
    // in both halves.
    int i = 1;
    for (const auto& [name, value] : columns)
        st->bind(i++, value);
    st->bind(i++, nowUtc());
    st->bindText(i++, id);
    for (const auto status : guard.statuses)
        st->bindText(i++, status);
    if (guard.externalTaskId)
        st->bindText(i++, *guard.externalTaskId);
    if (guard.apiKey)
        st->bindText(i++, *guard.apiKey);
    if (guard.submitAttempt)
        st->bindInt(i++, *guard.submitAttempt);
    return st;
}

// Raising the attempt, say from 2 to 3, makes updates guarded by the old number miss the row.
TaskColumns retryReset(std::int64_t attempt) {
    return {
        {"submit_attempt", attempt + 1},
        {"progress", 0},
        {"poll_count", 0},
        {"last_poll_at", nullptr},
        {"external_task_id", nullptr},
        {"error_message", nullptr},
        {"video_url", nullptr},
        {"thumbnail_url", nullptr},
        {"expires_at", nullptr},
        {"download_status", model::DownloadStatus::Pending},
        {"local_video_path", nullptr},
        {"local_thumb_path", nullptr},
        {"downloaded_at", nullptr},
        {"completed_at", nullptr},
        {"queue_order", nullptr},
        {"sent_at", nullptr},
    };
}

} // namespace reelvane::repository::task_sql

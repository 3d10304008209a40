#include "repository/task_repository.h"

#include "database/column_codec.h"
#include "repository/prompt_search.h"
#include "repository/task_sql.h"

#include <fmt/format.h>

namespace reelvane::repository {

using database::Connection;
using database::Statement;
using namespace task_sql;

namespace {

// Provider and model names by subqueries, so the joins never change how the tasks are walked.
constexpr std::string_view reportColumns =
    "t.id, t.prompt, t.status, t.external_task_id, t.local_video_path, t.error_message, "
    "t.created_at, t.completed_at, t.duration, t.aspect_ratio, t.image_urls, t.style, "
    "(SELECT name FROM providers WHERE id = t.provider_id), "
    "(SELECT name FROM models WHERE id = t.model_id)";
constexpr int reportCreatedAt = 6;

std::string firstWebAddress(const model::StringArray& urls) {
    if (!urls)
        return {};
    for (const auto& url : *urls)
        if (url.starts_with("https://") || url.starts_with("http://"))
            return url;
    return {};
}

Result<TaskReportRow> readReportRow(const Statement& st) {
    TaskReportRow row;
    row.ID = st.columnText(0);
    row.Prompt = st.columnText(1);
    row.Status = st.columnText(2);
    row.ExternalTaskID = st.columnOptText(3);
    row.LocalVideoPath = st.columnOptText(4);
    row.ErrorMessage = st.columnOptText(5);
    auto created = parseDbText(st.columnText(6));
    if (!created)
        return fail(created.error());
    row.CreatedAt = *created;
    if (!st.isNull(7)) {
        auto completed = parseDbText(st.columnText(7));
        if (!completed)
            return fail(completed.error());
        row.CompletedAt = *completed;
    }
    row.Duration = st.columnInt(8);
    row.AspectRatio = st.columnText(9);
    // A broken image list costs the report its image column, not the row.
    if (auto urls = database::decodeStringArray(st.columnKind(10), st.columnText(10)))
        row.ImageURL = firstWebAddress(*urls);
    row.Style = st.columnOptText(11);
    row.ProviderName = st.columnText(12);
    row.ModelName = st.columnText(13);
    return row;
}

} // namespace

// created_at is always written in UTC, so its text sorts in time order and serves as the cursor.
Result<TaskReportPage> TaskRepository::ReportPage(std::string_view apiKey,
                                                  const TaskReportFilter& filter,
                                                  const std::optional<TaskReportCursor>& after,
                                                  int limit) {
    auto conn = db_->connect();
    Filter f;
    auto indexed = useSearchIndex(conn, filter.search);
    if (!indexed)
        return fail(indexed.error());
    auto via = planSearch(conn, filter.search, *indexed);
    if (!via)
        return fail(via.error());
    const std::string_view from = addSearch(f, filter.search, via->has_value() ? &**via : nullptr);
    f.add("t.api_key = ?", apiKey);
    if (!filter.providerName.empty())
        f.add(providerNameCondition, filter.providerName);
    // The unary + keeps the status index out: walking the key's tasks newest first from the
    // cursor (idx_tasks_api_key_created_at) reads each row once over the whole report, where
    // the status index would sort every remaining match again for each page.
    if (!filter.status.empty())
        f.add("+t.status = ?", filter.status);
    std::string sql = fmt::format("SELECT {} FROM {}{}", reportColumns, from, f.where);
    // Spelled out rather than as a row value, so that the created_at range reaches the index.
    if (after)
        sql += " AND t.created_at <= ? AND (t.created_at < ? OR t.id < ?)";
    sql += " ORDER BY t.created_at DESC, t.id DESC LIMIT ?";
    auto st = conn.prepare(sql);
    if (!st)
        return fail(st.error());
    f.bindTo(*st);
    int next = int(f.args.size()) + 1;
    if (after) {
        st->bindText(next, after->createdAt)
            .bindText(next + 1, after->createdAt)
            .bindText(next + 2, after->id);
        next += 3;
    }
    st->bindInt(next, limit);

    TaskReportPage page;
    std::string lastCreated;
    while (true) {
        auto step = st->step();
        if (!step)
            return fail(step.error());
        if (!*step)
            break;
        auto row = readReportRow(*st);
        if (!row)
            return fail(row.error());
        lastCreated = st->columnText(reportCreatedAt);
        page.Rows.push_back(std::move(*row));
    }
    if (int(page.Rows.size()) == limit && limit > 0)
        page.Next = TaskReportCursor{std::move(lastCreated), page.Rows.back().ID};
    return page;
}

Result<std::vector<TaskReportRow>> TaskRepository::ReportRows(std::string_view apiKey,
                                                              const std::vector<std::string>& ids) {
    if (ids.empty())
        return std::vector<TaskReportRow>{};
    if (ids.size() > kMaxReportIds)
        return fail(fmt::format("too many ids: {} (at most {})", ids.size(), kMaxReportIds));
    std::string sql =
        fmt::format("SELECT {} FROM tasks t WHERE t.api_key = ? AND t.id IN (?", reportColumns);
    for (std::size_t i = 1; i < ids.size(); ++i)
        sql += ", ?";
    sql += ")";
    auto conn = db_->connect();
    auto st = conn.prepare(sql);
    if (!st)
        return fail(st.error());
    st->bindText(1, apiKey);
    for (std::size_t i = 0; i < ids.size(); ++i)
        st->bindText(int(i + 2), ids[i]);
    std::vector<TaskReportRow> rows;
    while (true) {
        auto step = st->step();
        if (!step)
            return fail(step.error());
        if (!*step)
            return rows;
        auto row = readReportRow(*st);
        if (!row)
            return fail(row.error());
        rows.push_back(std::move(*row));
    }
}

} // namespace reelvane::repository

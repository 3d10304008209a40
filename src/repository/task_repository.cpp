#include "repository/task_repository.h"

#include "database/column_codec.h"
#include "database/provider_rows.h"
#include "database/schema.h"
#include "database/task_log_rows.h"
#include "database/task_rows.h"
#include "database/task_search.h"
#include "repository/task_update.h"
#include "model/status.h"
#include "support/utf8.h"

#include <fmt/format.h>

#include <algorithm>

namespace reelvane::repository {

using database::Connection;
using database::Statement;

namespace {

constexpr int providerFirst = database::taskColumnCount;
constexpr int modelFirst = providerFirst + 9;

// The tasks matching a prompt search, driven by the full-text index: CROSS JOIN keeps the index
// first, so a rare term never walks all of a key's tasks.
constexpr std::string_view searchedTasks = "tasks_fts f CROSS JOIN tasks t ON t.rowid = f.rowid";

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

const std::string& selectWithProvider() {
    static const std::string sql =
        fmt::format("SELECT {}, {} FROM tasks t LEFT JOIN providers p ON p.id = t.provider_id",
                    database::taskColumnList("t"), database::providerColumnList("p"));
    return sql;
}

enum Relations { None = 0, WithProvider = 1, WithModel = 2 };

Result<model::Task> readRow(const Statement& st, int relations) {
    auto task = database::readTask(st, 0);
    if (!task)
        return task;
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

Result<model::Task> readOne(Statement& st) {
    auto row = st.step();
    if (!row)
        return fail(row.error());
    if (!*row)
        return fail(Error::notFound());
    return readRow(st, WithProvider | WithModel);
}

// The conditions of List and the statistics. Only fixed SQL fragments are joined; the values are
// bound in the order of `args`.
struct Filter {
    std::string where;
    std::vector<std::string> args;

    void add(std::string_view condition, std::string_view arg) {
        where += where.empty() ? " WHERE " : " AND ";
        where += condition;
        args.emplace_back(arg);
    }
    void bindTo(Statement& st) const {
        for (std::size_t i = 0; i < args.size(); ++i)
            st.bindText(int(i + 1), args[i]);
    }
};

constexpr std::string_view providerNameCondition =
    "t.provider_id IN (SELECT id FROM providers WHERE name = ?)";

// The search text as one FTS5 phrase: every character literal, operators included.
std::string ftsPhrase(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

// A LIKE pattern finding the text anywhere, its wildcards and the escape character literal.
std::string likeContains(std::string_view text) {
    std::string out = "%";
    for (const char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "%";
}

// Adds the prompt search (when `search` is not empty) to `f` and gives the FROM clause it needs.
std::string_view addSearch(Filter& f, std::string_view search, bool indexed) {
    if (search.empty())
        return "tasks t";
    if (indexed) {
        f.add("f.tasks_fts MATCH ?", ftsPhrase(search));
        return searchedTasks;
    }
    if (search.find('\0') != std::string_view::npos)
        f.add("instr(t.prompt, ?) > 0", search);
    else
        f.add("t.prompt LIKE ? ESCAPE '\\'", likeContains(search));
    return "tasks t";
}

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

bool isUpdatable(std::string_view column) {
    return column != "id" && column != "updated_at" && database::isTaskColumn(column);
}

// Sort keys of the recovery walks: a time as whole microseconds, so that a cursor compares
// exactly; a missing time sorts first.
constexpr std::string_view lastPollKey =
    "coalesce(CAST(round((julianday(t.last_poll_at) - 2440587.5) * 86400000000) AS INTEGER), -1)";
constexpr std::string_view completedKey =
    "coalesce(CAST(round((julianday(t.completed_at) - 2440587.5) * 86400000000) AS INTEGER), -1)";

// One page of tasks meeting `where`, ordered by (key, id), after `after`. `columns` are read as
// tasks (with the provider when `relations` says so) and the key is the column after them.
Result<TaskPage> readPage(Connection& conn, std::string_view columns, std::string_view joins,
                          std::string_view where, std::string_view key, int keyColumn,
                          int relations, const std::optional<TaskCursor>& after, int limit) {
    const std::string sql = fmt::format(
        "SELECT {0}, {1} FROM tasks t {2} WHERE {3} AND (?1 = 0 OR ({1}, t.id) > (?2, ?3)) "
        "ORDER BY {1}, t.id LIMIT ?4",
        columns, key, joins, where);
    auto st = conn.prepare(sql);
    if (!st)
        return fail(st.error());
    st->bindInt(1, after ? 1 : 0)
        .bindInt(2, after ? after->sortKey : 0)
        .bindText(3, after ? std::string_view(after->id) : std::string_view())
        .bindInt(4, limit);
    TaskPage page;
    std::optional<TaskCursor> last;
    while (true) {
        auto row = st->step();
        if (!row)
            return fail(row.error());
        if (!*row)
            break;
        auto task = readRow(*st, relations);
        if (!task)
            return fail(task.error());
        last = TaskCursor{st->columnInt(keyColumn), task->ID};
        page.Tasks.push_back(std::move(*task));
    }
    if (int(page.Tasks.size()) == limit)
        page.Next = std::move(last);
    return page;
}

// The row ids of every task whose prompt holds the phrase, in ascending order.
Result<std::vector<int64_t>> matchingRowids(Connection& conn, const std::string& phrase) {
    auto st = conn.prepare("SELECT rowid FROM tasks_fts WHERE tasks_fts MATCH ?");
    if (!st)
        return fail(st.error());
    st->bindText(1, phrase);
    std::vector<int64_t> ids;
    while (true) {
        auto row = st->step();
        if (!row)
            return fail(row.error());
        if (!*row)
            break;
        ids.push_back(st->columnInt(0));
    }
    if (!std::ranges::is_sorted(ids))
        std::ranges::sort(ids);
    return ids;
}

Result<int64_t> countedTasks(Connection& conn, std::string_view apiKey) {
    auto st = conn.prepare(apiKey.empty()
                               ? "SELECT coalesce(sum(n), 0) FROM task_counts"
                               : "SELECT coalesce(sum(n), 0) FROM task_counts WHERE api_key = ?");
    if (!st)
        return fail(st.error());
    if (!apiKey.empty())
        st->bindText(1, apiKey);
    auto row = st->step();
    if (!row)
        return fail(row.error());
    return *row ? st->columnInt(0) : 0;
}

// One page of a key's tasks among `matches`, newest first: the key's tasks are walked newest first
// through the (api_key, created_at) index, which holds the row ids, until the page is full.
Result<std::vector<model::Task>> pageByWalk(Connection& conn, std::string_view apiKey,
                                            const std::vector<int64_t>& matches, int limit,
                                            int offset) {
    auto walk = conn.prepare("SELECT rowid FROM tasks WHERE api_key = ? ORDER BY created_at DESC");
    if (!walk)
        return fail(walk.error());
    walk->bindText(1, apiKey);
    std::vector<int64_t> page;
    int skipped = 0;
    while (int(page.size()) < limit) {
        auto row = walk->step();
        if (!row)
            return fail(row.error());
        if (!*row)
            break;
        const int64_t id = walk->columnInt(0);
        if (!std::ranges::binary_search(matches, id))
            continue;
        if (skipped < offset)
            ++skipped;
        else
            page.push_back(id);
    }
    if (page.empty())
        return std::vector<model::Task>{};
    std::string sql = selectWithRelations() + " WHERE t.rowid IN (?";
    for (std::size_t i = 1; i < page.size(); ++i)
        sql += ", ?";
    sql += ") ORDER BY t.created_at DESC";
    auto st = conn.prepare(sql);
    if (!st)
        return fail(st.error());
    for (std::size_t i = 0; i < page.size(); ++i)
        st->bindInt(int(i + 1), page[i]);
    return readAll(*st, WithProvider | WithModel);
}

} // namespace

Result<Statement> prepareTaskUpdate(Connection& conn, std::string_view id, const TaskGuard& guard,
                                    const TaskColumns& columns) {
    std::string sql = "UPDATE tasks SET ";
    for (const auto& [name, value] : columns) {
        if (!isUpdatable(name))
            return fail(fmt::format("cannot update task column \"{}\"", name));
        sql += fmt::format("\"{}\" = ?, ", name);
    }
    sql += "updated_at = ? WHERE id = ?";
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

Status TaskRepository::Create(model::Task& task) {
    auto conn = db_->connect();
    return database::insertTask(conn, task);
}

Result<model::Task> TaskRepository::GetByID(std::string_view id) {
    static const std::string sql = selectWithRelations() + " WHERE t.id = ? ORDER BY t.id LIMIT 1";
    auto conn = db_->connect();
    auto st = conn.prepare(sql);
    if (!st)
        return fail(st.error());
    st->bindText(1, id);
    return readOne(*st);
}

Result<model::Task> TaskRepository::GetByIDAndAPIKey(std::string_view id, std::string_view apiKey) {
    static const std::string sql =
        selectWithRelations() + " WHERE t.id = ? AND t.api_key = ? ORDER BY t.id LIMIT 1";
    auto conn = db_->connect();
    auto st = conn.prepare(sql);
    if (!st)
        return fail(st.error());
    st->bindText(1, id).bindText(2, apiKey);
    return readOne(*st);
}

Status TaskRepository::Update(std::string_view id, const TaskColumns& columns) {
    auto conn = db_->connect();
    auto st = prepareTaskUpdate(conn, id, TaskGuard{}, columns);
    if (!st)
        return fail(st.error());
    return st->run();
}

Result<bool> TaskRepository::UpdateGuarded(std::string_view id, const TaskGuard& guard,
                                           const TaskColumns& columns) {
    auto conn = db_->connect();
    auto st = prepareTaskUpdate(conn, id, guard, columns);
    if (!st)
        return fail(st.error());
    if (auto done = st->run(); !done)
        return fail(done.error());
    return conn.changes() > 0;
}

Result<bool> TaskRepository::searchIndexed(Connection& conn) {
    int known = searchIndex_.load();
    if (known < 0) {
        auto has = database::hasTaskSearch(conn);
        if (!has)
            return fail(has.error());
        known = *has ? 1 : 0;
        searchIndex_.store(known);
    }
    return known == 1;
}

Result<bool> TaskRepository::useSearchIndex(Connection& conn, std::string_view search) {
    // The trigram index finds nothing shorter than three characters; the index query and LIKE
    // would both end the text at a NUL, which instr() compares like any other character.
    if (search.empty() || utf8::length(search) < 3 || search.find('\0') != std::string_view::npos)
        return false;
    return searchIndexed(conn);
}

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
    const std::string_view from = addSearch(f, filter.search, *indexed);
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

Result<TaskList> TaskRepository::List(std::string_view apiKey, std::string_view providerName,
                                      std::string_view status, int limit, int offset,
                                      std::string_view search) {
    auto conn = db_->connect();
    Filter f;
    auto indexed = useSearchIndex(conn, search);
    if (!indexed)
        return fail(indexed.error());
    const bool viaIndex = *indexed;
    const std::string_view from = addSearch(f, search, viaIndex);
    if (!apiKey.empty())
        f.add("t.api_key = ?", apiKey);
    if (!providerName.empty())
        f.add(providerNameCondition, providerName);
    if (!status.empty())
        f.add("t.status = ?", status);
    if (limit <= 0)
        limit = 50;
    limit = std::min(limit, 100);
    offset = std::max(offset, 0);

    TaskList out;
    std::optional<int64_t> knownTotal;
    if (viaIndex && providerName.empty() && status.empty() && !apiKey.empty()) {
        // A common word matches a large share of the tasks, and counting or sorting those rows one
        // by one is what makes such a search slow. When the key owns every task, the index alone
        // gives the total, and a walk over the key's newest tasks fills the page after a few rows.
        auto keyTasks = countedTasks(conn, apiKey);
        auto allTasks = keyTasks ? countedTasks(conn, "") : keyTasks;
        if (!allTasks)
            return fail(allTasks.error());
        if (*keyTasks == *allTasks) {
            auto matches = matchingRowids(conn, ftsPhrase(search));
            if (!matches)
                return fail(matches.error());
            const auto total = int64_t(matches->size());
            knownTotal = total;
            if (offset >= total) {
                out.Total = total;
                return out;
            }
            // The walk reads about (offset + limit) * keyTasks / total index entries; looking up
            // every match costs several times more per row.
            if (double(offset + limit) * double(*keyTasks) / double(total) < 4.0 * double(total)) {
                auto tasks = pageByWalk(conn, apiKey, *matches, limit, offset);
                if (!tasks)
                    return fail(tasks.error());
                out.Total = total;
                out.Tasks = std::move(*tasks);
                return out;
            }
        }
    }
    if (knownTotal) {
        out.Total = *knownTotal;
    } else {
        // Without a search every condition is a column of the per-key counts, which answer at once.
        const std::string sql = search.empty()
                                    ? "SELECT coalesce(sum(t.n), 0) FROM task_counts t" + f.where
                                    : fmt::format("SELECT count(*) FROM {}{}", from, f.where);
        auto count = conn.prepare(sql);
        if (!count)
            return fail(count.error());
        f.bindTo(*count);
        auto row = count->step();
        if (!row)
            return fail(row.error());
        out.Total = *row ? count->columnInt(0) : 0;
    }

    const std::string select = search.empty() ? selectWithRelations() : selectWithRelations(from);
    auto st = conn.prepare(select + f.where + " ORDER BY t.created_at DESC LIMIT ? OFFSET ?");
    if (!st)
        return fail(st.error());
    f.bindTo(*st);
    const int next = int(f.args.size()) + 1;
    st->bindInt(next, limit).bindInt(next + 1, offset);
    auto tasks = readAll(*st, WithProvider | WithModel);
    if (!tasks)
        return fail(tasks.error());
    out.Tasks = std::move(*tasks);
    return out;
}

// Times are compared as time points, not as texts: rows written under different zone offsets
// still come in time order. SQLite sorts nulls first.
Result<std::vector<model::Task>> TaskRepository::GetPendingTasks(int limit) {
    static const std::string sql =
        selectWithProvider() +
        " WHERE t.status IN ('submitted', 'processing') AND t.external_task_id IS NOT NULL"
        " ORDER BY julianday(t.last_poll_at) LIMIT ?";
    auto conn = db_->connect();
    auto st = conn.prepare(sql);
    if (!st)
        return fail(st.error());
    st->bindInt(1, limit);
    return readAll(*st, WithProvider);
}

Result<std::vector<model::Task>> TaskRepository::GetDownloadPendingTasks(int limit) {
    static const std::string sql =
        fmt::format("SELECT {} FROM tasks t WHERE t.status = 'completed'"
                    " AND t.download_status IN ('pending', 'downloading')"
                    " AND t.video_url IS NOT NULL ORDER BY julianday(t.completed_at) LIMIT ?",
                    database::taskColumnList("t"));
    auto conn = db_->connect();
    auto st = conn.prepare(sql);
    if (!st)
        return fail(st.error());
    st->bindInt(1, limit);
    return readAll(*st, None);
}

Result<TaskPage> TaskRepository::GetPendingTasksPage(const std::optional<TaskCursor>& after,
                                                     int limit) {
    static const std::string columns =
        fmt::format("{}, {}", database::taskColumnList("t"), database::providerColumnList("p"));
    auto conn = db_->connect();
    return readPage(conn, columns, "LEFT JOIN providers p ON p.id = t.provider_id",
                    "t.status IN ('submitted', 'processing') AND t.external_task_id IS NOT NULL",
                    lastPollKey, modelFirst, WithProvider, after, limit);
}

Result<TaskPage> TaskRepository::GetDownloadPendingTasksPage(const std::optional<TaskCursor>& after,
                                                             int limit) {
    static const std::string columns = database::taskColumnList("t");
    auto conn = db_->connect();
    return readPage(conn, columns, "",
                    "t.status = 'completed' AND t.download_status IN ('pending', 'downloading')"
                    " AND t.video_url IS NOT NULL",
                    completedKey, providerFirst, None, after, limit);
}

// updated_at is always written in UTC, so its text sorts in time order and the index on
// (status, updated_at) answers this without visiting other rows.
Result<std::vector<std::string>> TaskRepository::GetSilentInFlightTasks(const Timestamp& before,
                                                                        int limit) {
    auto conn = db_->connect();
    auto st = conn.prepare("SELECT t.id FROM tasks t WHERE t.status IN ('submitted', 'processing')"
                           " AND t.updated_at < ? AND t.external_task_id IS NOT NULL"
                           " ORDER BY t.updated_at LIMIT ?");
    if (!st)
        return fail(st.error());
    st->bind(1, before).bindInt(2, limit);
    std::vector<std::string> ids;
    while (true) {
        auto row = st->step();
        if (!row)
            return fail(row.error());
        if (!*row)
            return ids;
        ids.push_back(st->columnText(0));
    }
}

Result<int64_t> TaskRepository::FailInterruptedSubmissions(const Timestamp& before,
                                                           std::string_view message) {
    auto conn = db_->connect();
    auto st = conn.prepare("UPDATE tasks SET status = 'failed', error_message = ?, "
                           "completed_at = ?, updated_at = ? WHERE status = 'pending' "
                           "AND updated_at < ?");
    if (!st)
        return fail(st.error());
    const Timestamp now = nowUtc();
    st->bindText(1, message).bind(2, nowLocal()).bind(3, now).bind(4, before);
    if (auto done = st->run(); !done)
        return fail(done.error());
    return conn.changes();
}

Result<bool> TaskRepository::ApplySubmissionAnswer(std::string_view id, std::int64_t attempt,
                                                   const TaskColumns& columns) {
    return UpdateGuarded(
        id, TaskGuard{{model::TaskStatus::Pending}, std::nullopt, std::nullopt, attempt}, columns);
}

Result<bool> TaskRepository::ResetForRetry(std::string_view id, std::string_view apiKey,
                                           std::int64_t attempt, std::vector<model::TaskLog> logs) {
    const TaskGuard guard{{model::TaskStatus::Failed, model::TaskStatus::Cancelled},
                          std::nullopt,
                          std::string(apiKey),
                          attempt};
    TaskColumns reset = retryReset(attempt);
    reset.insert_or_assign("status", model::TaskStatus::Pending);
    reset.insert_or_assign("sent_at", nowUtc());
    auto conn = db_->connect();
    bool changed = false;
    auto done = conn.transaction([&]() -> Status {
        auto st = prepareTaskUpdate(conn, id, guard, reset);
        if (!st)
            return fail(st.error());
        if (auto ran = st->run(); !ran)
            return ran;
        changed = conn.changes() > 0;
        if (!changed)
            return {};
        for (auto& log : logs) {
            log.TaskID = std::string(id);
            if (auto st = database::insertTaskLog(conn, log); !st)
                return st;
        }
        return {};
    });
    if (!done)
        return fail(done.error());
    return changed;
}

Status TaskRepository::AddLog(std::string_view taskId, model::TaskLog log) {
    log.TaskID = std::string(taskId);
    auto conn = db_->connect();
    return database::insertTaskLog(conn, log);
}

Result<std::vector<model::TaskLog>> TaskRepository::GetLogs(std::string_view taskId) {
    auto conn = db_->connect();
    return database::readTaskLogs(conn, taskId);
}

Stats TaskRepository::GetStatsByAPIKey(std::string_view apiKey, std::string_view providerName) {
    // The per-key counts hold a row per (provider, status, download status) group.
    Filter f;
    f.add("t.api_key = ?", apiKey);
    if (!providerName.empty())
        f.add(providerNameCondition, providerName);
    const std::string sql = "SELECT t.status, t.download_status, sum(t.n) FROM task_counts t" +
                            f.where + " GROUP BY t.status, t.download_status";
    Stats s;
    auto conn = db_->connect();
    auto st = conn.prepare(sql);
    if (!st)
        return s;
    f.bindTo(*st);
    Stats counted;
    while (true) {
        auto row = st->step();
        if (!row)
            return s;
        if (!*row)
            return counted;
        const std::string status = st->columnText(0);
        const int64_t n = st->columnInt(2);
        counted.Total += n;
        if (status == model::TaskStatus::Pending)
            counted.Pending += n;
        else if (status == model::TaskStatus::Submitted || status == model::TaskStatus::Processing)
            counted.Processing += n;
        else if (status == model::TaskStatus::Completed)
            counted.Completed += n;
        else if (status == model::TaskStatus::Failed)
            counted.Failed += n;
        else if (status == model::TaskStatus::Cancelled)
            counted.Cancelled += n;
        else if (status == model::TaskStatus::Queued)
            counted.Queued += n;
        if (st->columnText(1) == model::DownloadStatus::Completed)
            counted.Downloaded += n;
    }
}

Status TaskRepository::Delete(std::string_view id, std::string_view apiKey) {
    auto conn = db_->connect();
    auto st = conn.prepare("DELETE FROM tasks WHERE id = ? AND api_key = ?");
    if (!st)
        return fail(st.error());
    st->bindText(1, id).bindText(2, apiKey);
    if (auto done = st->run(); !done)
        return done;
    if (conn.changes() == 0)
        return fail(Error::notFound());
    return {};
}

Result<int64_t> TaskRepository::DeleteByAPIKey(std::string_view apiKey) {
    auto conn = db_->connect();
    auto st = conn.prepare("DELETE FROM tasks WHERE api_key = ?");
    if (!st)
        return fail(st.error());
    st->bindText(1, apiKey);
    if (auto done = st->run(); !done)
        return fail(done.error());
    return conn.changes();
}

std::shared_ptr<TaskRepository> NewTaskRepository(std::shared_ptr<database::Database> db) {
    return std::make_shared<TaskRepository>(std::move(db));
}

} // namespace reelvane::repository

#include "repository/task_repository.h"

#include "database/provider_rows.h"
#include "database/schema.h"
#include "database/task_rows.h"

#include <fmt/format.h>

#include <algorithm>

namespace reelvane::repository {

using database::Connection;
using database::Statement;

namespace {

constexpr int providerFirst = database::taskColumnCount;
constexpr int modelFirst = providerFirst + 9;

// Tasks with their provider and model rows, which a missing row leaves absent.
const std::string& selectWithRelations() {
    static const std::string sql =
        fmt::format("SELECT {}, {}, {} FROM tasks t LEFT JOIN providers p ON p.id = t.provider_id "
                    "LEFT JOIN models m ON m.id = t.model_id",
                    database::taskColumnList("t"), database::providerColumnList("p"),
                    database::modelColumnList("m"));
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
    std::vector<std::string_view> args;

    void add(std::string_view condition, std::string_view arg) {
        where += where.empty() ? " WHERE " : " AND ";
        where += condition;
        args.push_back(arg);
    }
    void bindTo(Statement& st) const {
        for (std::size_t i = 0; i < args.size(); ++i)
            st.bindText(int(i + 1), args[i]);
    }
};

constexpr std::string_view providerNameCondition =
    "t.provider_id IN (SELECT id FROM providers WHERE name = ?)";

bool isUpdatable(std::string_view column) {
    return column != "id" && column != "updated_at" && database::isTaskColumn(column);
}

} // namespace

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
    std::string sql = "UPDATE tasks SET ";
    for (const auto& [name, value] : columns) {
        if (!isUpdatable(name))
            return fail(fmt::format("cannot update task column \"{}\"", name));
        sql += fmt::format("\"{}\" = ?, ", name);
    }
    sql += "updated_at = ? WHERE id = ?";

    auto conn = db_->connect();
    auto st = conn.prepare(sql);
    if (!st)
        return fail(st.error());
    int i = 1;
    for (const auto& [name, value] : columns)
        st->bind(i++, value);
    st->bind(i, nowUtc()).bindText(i + 1, id);
    return st->run();
}

Result<TaskList> TaskRepository::List(std::string_view apiKey, std::string_view providerName,
                                      std::string_view status, int limit, int offset) {
    Filter f;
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

    auto conn = db_->connect();
    TaskList out;
    {
        auto count = conn.prepare("SELECT count(*) FROM tasks t" + f.where);
        if (!count)
            return fail(count.error());
        f.bindTo(*count);
        auto row = count->step();
        if (!row)
            return fail(row.error());
        out.Total = *row ? count->columnInt(0) : 0;
    }

    auto st = conn.prepare(selectWithRelations() + f.where +
                           " ORDER BY t.created_at DESC LIMIT ? OFFSET ?");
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

Stats TaskRepository::GetStatsByAPIKey(std::string_view apiKey, std::string_view providerName) {
    // One pass over the key's rows, grouped so that the covering index delivers them in group
    // order: every count comes from the same scan.
    Filter f;
    f.add("t.api_key = ?", apiKey);
    if (!providerName.empty())
        f.add(providerNameCondition, providerName);
    const std::string sql = "SELECT t.status, t.download_status, count(*) FROM tasks t" + f.where +
                            " GROUP BY t.status, t.download_status";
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
        if (!st->isNull(1) && st->columnText(1) == model::DownloadStatus::Completed)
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

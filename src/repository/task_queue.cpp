#include "database/task_log_rows.h"
#include "database/task_rows.h"
#include "model/status.h"
#include "repository/task_repository.h"
#include "repository/task_sql.h"

#include <fmt/format.h>

#include <algorithm>

// The queries of the program's own queue. Queued tasks carry a queue_order, unique among them;
// the partial indexes over queued rows keep every query here independent of the finished tasks.
// They are named in the queries: the planner would otherwise take the status index, which walks
// the rows themselves.
namespace reelvane::repository {

using database::Connection;
using database::Statement;
using task_sql::prepareTaskUpdate;
using task_sql::retryReset;

namespace {

Result<int64_t> singleInt(Connection& conn, std::string_view sql) {
    return TRY(conn.prepare(sql)).scalarInt();
}

// The order after the last queued task.
Result<int64_t> nextQueueOrder(Connection& conn) {
    return TRY(singleInt(conn, "SELECT coalesce(max(queue_order), 0) FROM tasks "
                               "INDEXED BY idx_tasks_queue_order WHERE status = 'queued'")) +
           1;
}

// Queued tasks whose order is in [lo, hi); an absent bound is open. Each form is its own
// statement, so that the bounds reach the index as a range.
Result<int64_t> countQueued(Connection& conn, std::optional<int64_t> lo,
                            std::optional<int64_t> hi) {
    constexpr std::string_view base =
        "SELECT count(*) FROM tasks INDEXED BY idx_tasks_queue_order WHERE status = 'queued'";
    static const std::string forms[] = {
        std::string(base),
        fmt::format("{} AND queue_order >= ?1", base),
        fmt::format("{} AND queue_order < ?2", base),
        fmt::format("{} AND queue_order >= ?1 AND queue_order < ?2", base),
    };
    Statement st = TRY(conn.prepare(forms[(lo ? 1 : 0) + (hi ? 2 : 0)]));
    if (lo)
        st.bindInt(1, *lo);
    if (hi)
        st.bindInt(2, *hi);
    return st.scalarInt();
}

} // namespace

Status TaskRepository::CreateQueued(std::vector<model::Task>& tasks) {
    if (tasks.empty())
        return {};
    auto conn = db_->connect();
    return conn.transaction([&]() -> Status {
        int64_t order = TRY(nextQueueOrder(conn));
        for (auto& task : tasks) {
            if (task.Status == model::TaskStatus::Queued)
                task.QueueOrder = order++;
            TRY(database::insertTask(conn, task));
        }
        return {};
    });
}

Result<std::vector<QueueHead>> TaskRepository::GetQueueHeads() {
    // One index probe per provider row, whatever the length of the queue.
    auto conn = db_->connect();
    Statement st = TRY(conn.prepare(
        "SELECT p.name, t.id, t.queue_order FROM providers p JOIN tasks t ON t.rowid = "
        "(SELECT q.rowid FROM tasks q INDEXED BY idx_tasks_queue_provider "
        "WHERE q.status = 'queued' AND q.provider_id = p.id "
        "ORDER BY q.queue_order LIMIT 1) ORDER BY t.queue_order"));
    return st.collect([](const Statement& row) {
        return QueueHead{row.columnText(0), row.columnText(1), row.columnInt(2)};
    });
}

Result<std::optional<model::Task>> TaskRepository::ClaimQueued(std::string_view id) {
    {
        auto conn = db_->connect();
        Statement st = TRY(prepareTaskUpdate(conn, id, TaskGuard{{model::TaskStatus::Queued}},
                                             {{"status", model::TaskStatus::Pending},
                                              {"queue_order", nullptr},
                                              {"sent_at", nowUtc()}}));
        TRY(st.run());
        if (conn.changes() == 0)
            return std::optional<model::Task>{};
    }
    auto task = GetByID(id);
    // Deleted since: nothing to send.
    if (!task && task.error().isNotFound())
        return std::optional<model::Task>{};
    return std::optional<model::Task>(TRY(std::move(task)));
}

Result<bool> TaskRepository::MoveQueued(std::string_view id, std::string_view apiKey, bool front) {
    auto conn = db_->connect();
    Statement st = TRY(conn.prepare(
        front ? "UPDATE tasks SET queue_order = (SELECT min(queue_order) FROM tasks "
                "INDEXED BY idx_tasks_queue_order WHERE status = 'queued') - 1, updated_at = ? "
                "WHERE id = ? AND api_key = ? AND status = 'queued'"
              : "UPDATE tasks SET queue_order = (SELECT max(queue_order) FROM tasks "
                "INDEXED BY idx_tasks_queue_order WHERE status = 'queued') + 1, updated_at = ? "
                "WHERE id = ? AND api_key = ? AND status = 'queued'"));
    TRY(st.bind(1, nowUtc()).bindText(2, id).bindText(3, apiKey).run());
    return conn.changes() > 0;
}

Status TaskRepository::FillQueuePositions(std::vector<model::Task>& tasks) {
    std::vector<int64_t> orders;
    for (const auto& t : tasks)
        if (t.Status == model::TaskStatus::Queued && t.QueueOrder)
            orders.push_back(*t.QueueOrder);
    if (orders.empty())
        return {};
    std::ranges::sort(orders);
    orders.erase(std::unique(orders.begin(), orders.end()), orders.end());

    // A position is the count of queued tasks before it. Counting walks index entries, so the
    // tasks near the front are counted from the front and those near the back from the back
    // (the task list shows the newest, which are the last in the queue): the split goes where
    // the fewest entries lie on the walked side.
    auto conn = db_->connect();
    const int64_t lowest = TRY(singleInt(conn, "SELECT min(queue_order) FROM tasks "
                                               "INDEXED BY idx_tasks_queue_order "
                                               "WHERE status = 'queued'"));
    const int64_t highest = TRY(singleInt(conn, "SELECT max(queue_order) FROM tasks "
                                                "INDEXED BY idx_tasks_queue_order "
                                                "WHERE status = 'queued'"));
    const std::size_t k = orders.size();
    std::size_t split = 0; // orders[0, split) counted from the front
    int64_t best = highest - orders.front();
    for (std::size_t j = 1; j <= k; ++j) {
        const int64_t cost = (orders[j - 1] - lowest) + (j < k ? highest - orders[j] : 0);
        if (cost < best) {
            best = cost;
            split = j;
        }
    }

    std::vector<int64_t> positions(k, 0);
    if (split > 0) {
        positions[0] = TRY(countQueued(conn, std::nullopt, orders[0])) + 1;
        for (std::size_t i = 1; i < split; ++i)
            positions[i] = positions[i - 1] + TRY(countQueued(conn, orders[i - 1], orders[i]));
    }
    if (split < k) {
        // The per-key counts hold the total without walking the queue.
        const int64_t total = TRY(singleInt(conn, "SELECT coalesce(sum(n), 0) FROM task_counts "
                                                  "WHERE status = 'queued'"));
        positions[k - 1] = total - TRY(countQueued(conn, orders[k - 1] + 1, std::nullopt));
        for (std::size_t i = k - 1; i > split; --i)
            positions[i - 1] = positions[i] - TRY(countQueued(conn, orders[i - 1], orders[i]));
    }
    for (auto& t : tasks) {
        if (t.Status != model::TaskStatus::Queued || !t.QueueOrder)
            continue;
        const auto at = std::ranges::lower_bound(orders, *t.QueueOrder) - orders.begin();
        t.QueuePosition = positions[std::size_t(at)];
    }
    return {};
}

Result<int64_t> TaskRepository::RequeueFailed(std::string_view apiKey,
                                              std::string_view providerName,
                                              const RequeueCheck& check) {
    static const std::string select = fmt::format(
        "SELECT {}, p.name, m.name FROM tasks t LEFT JOIN providers p ON p.id = t.provider_id "
        "LEFT JOIN models m ON m.id = t.model_id WHERE t.api_key = ? AND t.status = 'failed' "
        "AND (?2 = '' OR p.name = ?2) ORDER BY t.created_at, t.id",
        database::taskColumnList("t"));
    constexpr int providerColumn = database::taskColumnCount;
    constexpr int modelName = providerColumn + 1;
    auto conn = db_->connect();
    int64_t requeued = 0;
    TRY(conn.transaction([&]() -> Status {
        std::vector<model::Task> failed;
        {
            Statement st = TRY(conn.prepare(select));
            st.bindText(1, apiKey).bindText(2, providerName);
            failed = TRY(st.collect([&](const Statement& row) -> Result<model::Task> {
                model::Task task = TRY(database::readTask(row, 0));
                if (!row.isNull(providerColumn)) {
                    task.Provider.emplace();
                    task.Provider->Name = row.columnText(providerColumn);
                }
                if (!row.isNull(modelName)) {
                    task.Model.emplace();
                    task.Model->Name = row.columnText(modelName);
                }
                return task;
            }));
        }
        int64_t order = TRY(nextQueueOrder(conn));
        for (const auto& task : failed) {
            auto logs = check(task);
            if (!logs)
                continue;
            TaskColumns columns = retryReset(task.SubmitAttempt);
            columns.insert_or_assign("status", model::TaskStatus::Queued);
            columns.insert_or_assign("queue_order", order);
            const TaskGuard guard{
                {model::TaskStatus::Failed}, std::nullopt, std::string(apiKey), task.SubmitAttempt};
            Statement st = TRY(prepareTaskUpdate(conn, task.ID, guard, columns));
            TRY(st.run());
            if (conn.changes() == 0)
                continue;
            ++order;
            ++requeued;
            for (auto& log : *logs) {
                log.TaskID = task.ID;
                TRY(database::insertTaskLog(conn, log));
            }
        }
        return {};
    }));
    return requeued;
}

Result<std::vector<QueuedModelCount>> TaskRepository::CountQueuedByModel(std::string_view apiKey) {
    // Per model through idx_tasks_api_key_model_completed: only the key's queued entries of each
    // model are read.
    auto conn = db_->connect();
    Statement st =
        TRY(conn.prepare("SELECT p.name, m.name, (SELECT count(*) FROM tasks t WHERE t.api_key = ? "
                         "AND t.model_id = m.id AND t.status = 'queued') FROM models m "
                         "JOIN providers p ON p.id = m.provider_id ORDER BY p.name, m.name"));
    st.bindText(1, apiKey);
    std::vector<QueuedModelCount> out;
    TRY(st.forEachRow([&](const Statement& row) {
        if (row.columnInt(2) > 0)
            out.push_back({row.columnText(0), row.columnText(1), row.columnInt(2)});
    }));
    return out;
}

} // namespace reelvane::repository

/*
 * Keeps the waiting line of queued tasks in the tasks table. New and requeued tasks are numbered
 * from the highest queue_order upward, a dispatcher can read the first task of each provider and
 * claim it by id, and a claim clears the number as the status leaves queued. The order numbers are
 * sparse and may fall to zero or below, so a displayed position has to be counted, not read from
 * the number. Code that appends several tasks reads the next number and writes the rows inside one
 * transaction, so that the numbers stay unique.
 */
#include "database/task_log_rows.h"
#include "database/task_rows.h"
#include "model/status.h"
#include "repository/task_repository.h"
#include "repository/task_sql.h"

#include <fmt/format.h>

#include <algorithm>

// The queries of the program's own queue. Queued tasks carry a queue_order, unique among them;
// the partial indexes over queued rows keep every query here independent of the finished tasks.
namespace reelvane::repository {

using database::Connection;
using task_sql::prepareTaskUpdate;
using task_sql::retryReset;

namespace {

Result<int64_t> singleInt(Connection& conn, std::string_view sql) {
    auto st = conn.prepare(sql);
    if (!st)
        return fail(st.error());
    auto row = st->step();
    if (!row)
        return fail(row.error());
    // A query that yields no row counts as 0, not as an error.
    return *row ? st->columnInt(0) : 0;
}

// The order after the last queued task.
Result<int64_t> nextQueueOrder(Connection& conn) {
    // With orders 3, 5 and 8 the next is 9; coalesce makes an empty queue start at 1. The number
    // is only read here, not reserved, so callers write it in the same transaction.
    auto last = singleInt(conn, "SELECT coalesce(max(queue_order), 0) FROM tasks "
                                "WHERE status = 'queued'");
    if (!last)
        return last;
    return *last + 1;
}

// Queued tasks whose order is in [lo, hi); an absent bound is open. Each form is its own
// statement, so that the bounds reach the index as a range.
Result<int64_t> countQueued(Connection& conn, std::optional<int64_t> lo, std::optional<int64_t> hi) {
    constexpr std::string_view base = "SELECT count(*) FROM tasks WHERE status = 'queued'";
    // The parameters are numbered so that the upper bound is ?2 even in the form without a lower
    // bound, and the binds below need no case of their own. The index adds 1 for lo and 2 for hi:
    // only hi picks forms[2], both pick forms[3].
    static const std::string forms[] = {
        std::string(base),
        fmt::format("{} AND queue_order >= ?1", base),
        fmt::format("{} AND queue_order < ?2", base),
        fmt::format("{} AND queue_order >= ?1 AND queue_order < ?2", base),
    };
    auto st = conn.prepare(forms[(lo ? 1 : 0) + (hi ? 2 : 0)]);
    if (!st)
        return fail(st.error());
    if (lo)
        st->bindInt(1, *lo);
    if (hi)
        st->bindInt(2, *hi);
    auto row = st->step();
    if (!row)
        return fail(row.error());
    return *row ? st->columnInt(0) : 0;
}

} // namespace

Status TaskRepository::CreateQueued(std::vector<model::Task>& tasks) {
    if (tasks.empty())
        return {};
    auto conn = db_->connect();
    return conn.transaction([&]() -> Status {
        auto order = nextQueueOrder(conn);
        if (!order)
            return fail(order.error());
        for (auto& task : tasks) {
            // Numbers follow the vector's order: after a highest order of 7, three queued tasks
            // get 8, 9 and 10. A task with another status is inserted in the same transaction but
            // uses up no number. The number is also set on the caller's task.
            if (task.Status == model::TaskStatus::Queued)
                task.QueueOrder = (*order)++;
            if (auto st = database::insertTask(conn, task); !st)
                return st;
        }
        return {};
    });
}

Result<std::vector<QueueHead>> TaskRepository::GetQueueHeads() {
    // One index probe per provider row, whatever the length of the queue.
    auto conn = db_->connect();
    // The subquery finds the lowest queue_order of each provider. For a provider with nothing
    // queued it gives null, which equals no rowid, so that provider is left out. The heads come
    // back in queue order across providers.
    auto st = conn.prepare(
        "SELECT p.name, t.id, t.queue_order FROM providers p JOIN tasks t ON t.rowid = "
        "(SELECT q.rowid FROM tasks q WHERE q.status = 'queued' AND q.provider_id = p.id "
        "ORDER BY q.queue_order LIMIT 1) ORDER BY t.queue_order");
    if (!st)
        return fail(st.error());
    std::vector<QueueHead> heads;
    while (true) {
        auto row = st->step();
        if (!row)
            return fail(row.error());
        if (!*row)
            return heads;
        heads.push_back({st->columnText(0), st->columnText(1), st->columnInt(2)});
    }
}

Result<std::optional<model::Task>> TaskRepository::ClaimQueued(std::string_view id) {
    {
        auto conn = db_->connect();
        // The status test and the change are one statement, so of two callers claiming the same
        // task only one sees a changed row. Reading the task first and updating it afterwards
        // would let both send it.
        auto st = prepareTaskUpdate(conn, id, TaskGuard{{model::TaskStatus::Queued}},
                                    {{"status", model::TaskStatus::Pending},
                                     {"queue_order", nullptr},
                                     {"sent_at", nowUtc()}});
        if (!st)
            return fail(st.error());
        if (auto ran = st->run(); !ran)
            return fail(ran.error());
        // No row changed means the task is no longer queued or the id is unknown; the caller gets
        // an empty optional, not an error.
        if (conn.changes() == 0)
            return std::optional<model::Task>{};
    }
    auto task = GetByID(id);
    // Deleted since: nothing to send.
    if (!task && task.error().isNotFound())
        return std::optional<model::Task>{};
    if (!task)
        return fail(task.error());
    return std::optional<model::Task>(std::move(*task));
}

Result<bool> TaskRepository::MoveQueued(std::string_view id, std::string_view apiKey, bool front) {
    auto conn = db_->connect();
    // The minimum and maximum are taken over the whole queue, not just this key's tasks. With
    // orders 3, 5 and 8, moving 8 to the front gives it 2, and moving 3 to the back gives it 9; no
    // other row is renumbered. Both forms take their parameters in the same order, so one set of
    // binds serves them.
    auto st = conn.prepare(
        front ? "UPDATE tasks SET queue_order = (SELECT min(queue_order) FROM tasks "
                "WHERE status = 'queued') - 1, updated_at = ? "
                "WHERE id = ? AND api_key = ? AND status = 'queued'"
              : "UPDATE tasks SET queue_order = (SELECT max(queue_order) FROM tasks "
                "WHERE status = 'queued') + 1, updated_at = ? "
                "WHERE id = ? AND api_key = ? AND status = 'queued'");
    if (!st)
        return fail(st.error());
    st->bind(1, nowUtc()).bindText(2, id).bindText(3, apiKey);
    if (auto ran = st->run(); !ran)
        return fail(ran.error());
    // False when the id is unknown, belongs to another key or is no longer queued.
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
    auto lowest = singleInt(conn, "SELECT min(queue_order) FROM tasks WHERE status = 'queued'");
    auto highest = singleInt(conn, "SELECT max(queue_order) FROM tasks WHERE status = 'queued'");
    if (!lowest || !highest)
        return fail((!lowest ? lowest : highest).error());
    const std::size_t k = orders.size();
    std::size_t split = 0; // orders[0, split) counted from the front
    // Start with split 0, everything counted from the back. The distance between order numbers
    // stands in for the number of index entries; gaps make it an estimate, which affects the
    // choice of split but not the positions.
    int64_t best = *highest - orders.front();
    for (std::size_t j = 1; j <= k; ++j) {
        // Example with lowest 1, highest 1000 and orders 3, 990, 998: split 0 costs 997, split 1
        // costs 2 + 10 = 12, split 2 costs 989 + 2 = 991 and split 3 costs 997, so 3 is counted
        // from the front and the other two from the back.
        const int64_t cost = (orders[j - 1] - *lowest) + (j < k ? *highest - orders[j] : 0);
        if (cost < best) {
            best = cost;
            split = j;
        }
    }

    std::vector<int64_t> positions(k, 0);
    if (split > 0) {
        auto before = countQueued(conn, std::nullopt, orders[0]);
        if (!before)
            return fail(before.error());
        positions[0] = *before + 1;
        for (std::size_t i = 1; i < split; ++i) {
            auto between = countQueued(conn, orders[i - 1], orders[i]);
            if (!between)
                return fail(between.error());
            // The half-open range includes the previous task itself, so its count is exactly the
            // step between the two positions.
            positions[i] = positions[i - 1] + *between;
        }
    }
    if (split < k) {
        auto total = countQueued(conn, std::nullopt, std::nullopt);
        // A failed total is passed on as `after`, so the one check below covers both counts.
        auto after = total ? countQueued(conn, orders[k - 1] + 1, std::nullopt) : total;
        if (!after)
            return fail(after.error());
        // Everything not behind the last task is at or before it: of 1000 queued with 2 behind,
        // its position is 998. The loop then subtracts its way forward to the split.
        positions[k - 1] = *total - *after;
        for (std::size_t i = k - 1; i > split; --i) {
            auto between = countQueued(conn, orders[i - 1], orders[i]);
            if (!between)
                return fail(between.error());
            positions[i - 1] = positions[i] - *between;
        }
    }
    for (auto& t : tasks) {
        if (t.Status != model::TaskStatus::Queued || !t.QueueOrder)
            continue;
        // `orders` was built from these same tasks by the same test, so the lower bound is always
        // an exact match.
        const auto at = std::ranges::lower_bound(orders, *t.QueueOrder) - orders.begin();
        t.QueuePosition = positions[std::size_t(at)];
    }
    return {};
}

Result<int64_t> TaskRepository::RequeueFailed(std::string_view apiKey,
                                              std::string_view providerName,
                                              const RequeueCheck& check) {
    // The left joins keep tasks whose provider or model row is gone, though a given provider name
    // drops those without a provider. Oldest first, with the id breaking ties, so requeued tasks
    // keep their creation order.
    static const std::string select = fmt::format(
        "SELECT {}, p.name, m.name FROM tasks t LEFT JOIN providers p ON p.id = t.provider_id "
        "LEFT JOIN models m ON m.id = t.model_id WHERE t.api_key = ? AND t.status = 'failed' "
        "AND (?2 = '' OR p.name = ?2) ORDER BY t.created_at, t.id",
        database::taskColumnList("t"));
    constexpr int providerColumn = database::taskColumnCount;
    constexpr int modelName = providerColumn + 1;
    auto conn = db_->connect();
    int64_t requeued = 0;
    auto done = conn.transaction([&]() -> Status {
        // All rows are read and the statement is closed before the first update, because the
        // updates change the very status this query selects on.
        std::vector<model::Task> failed;
        {
            auto st = conn.prepare(select);
            if (!st)
                return fail(st.error());
            st->bindText(1, apiKey).bindText(2, providerName);
            while (true) {
                auto row = st->step();
                if (!row)
                    return fail(row.error());
                if (!*row)
                    break;
                auto task = database::readTask(*st, 0);
                if (!task)
                    return fail(task.error());
                if (!st->isNull(providerColumn)) {
                    task->Provider.emplace();
                    task->Provider->Name = st->columnText(providerColumn);
                }
                if (!st->isNull(modelName)) {
                    task->Model.emplace();
                    task->Model->Name = st->columnText(modelName);
                }
                failed.push_back(std::move(*task));
            }
        }
        auto order = nextQueueOrder(conn);
        if (!order)
            return fail(order.error());
        for (const auto& task : failed) {
            // The callback decides per task: a result that tests false leaves the task failed,
            // otherwise it holds the log entries to store with the requeue.
            auto logs = check(task);
            if (!logs)
                continue;
            TaskColumns columns = retryReset(task.SubmitAttempt);
            // Set after retryReset, so these two values win over any it supplies.
            columns.insert_or_assign("status", model::TaskStatus::Queued);
            columns.insert_or_assign("queue_order", *order);
            // Ties the update to the status, key and submit attempt the task was read with.
            const TaskGuard guard{
                {model::TaskStatus::Failed}, std::nullopt, std::string(apiKey), task.SubmitAttempt};
            auto st = prepareTaskUpdate(conn, task.ID, guard, columns);
            if (!st)
                return fail(st.error());
            if (auto ran = st->run(); !ran)
                return ran;
            // A task the guard turned away gets no logs and uses up no order: starting at 12, if
            // the second of three is skipped, the others get 12 and 13.
            if (conn.changes() == 0)
                continue;
            ++*order;
            ++requeued;
            for (auto& log : *logs) {
                log.TaskID = task.ID;
                if (auto added = database::insertTaskLog(conn, log); !added)
                    return added;
            }
        }
        return {};
    });
    if (!done)
        return fail(done.error());
    return requeued;
}

Result<std::vector<QueuedModelCount>> TaskRepository::CountQueuedByModel(std::string_view apiKey) {
    // Per model through idx_tasks_api_key_model_completed: only the key's queued entries of each
    // model are read.
    auto conn = db_->connect();
    // SQLite lets WHERE use the alias n, which drops models with nothing queued for this key.
    auto st = conn.prepare(
        "SELECT p.name, m.name, (SELECT count(*) FROM tasks t WHERE t.api_key = ? "
        "AND t.model_id = m.id AND t.status = 'queued') AS n FROM models m "
        "JOIN providers p ON p.id = m.provider_id WHERE n > 0 ORDER BY p.name, m.name");
    if (!st)
        return fail(st.error());
    st->bindText(1, apiKey);
    std::vector<QueuedModelCount> out;
    while (true) {
        auto row = st->step();
        if (!row)
            return fail(row.error());
        if (!*row)
            return out;
        out.push_back({st->columnText(0), st->columnText(1), st->columnInt(2)});
    }
}

} // namespace reelvane::repository

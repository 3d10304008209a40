#pragma once

// Internal to the task repository's own source files: the statement pieces its queries share.

#include "database/sqlite.h"
#include "database/task_rows.h"
#include "model/task.h"
#include "repository/task_repository.h"
#include "support/error.h"

#include <string>
#include <string_view>
#include <vector>

namespace reelvane::repository::task_sql {

using database::Statement;

constexpr int providerFirst = database::taskColumnCount;
constexpr int modelFirst = providerFirst + 9;

std::string selectWithRelations(std::string_view from);
// Tasks with their provider and model rows, which a missing row leaves absent.
const std::string& selectWithRelations();

enum Relations { None = 0, WithProvider = 1, WithModel = 2 };

Result<model::Task> readRow(const Statement& st, int relations);
Result<std::vector<model::Task>> readAll(Statement& st, int relations);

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
    // A condition without a value.
    void addFixed(std::string_view condition) {
        where += where.empty() ? " WHERE " : " AND ";
        where += condition;
    }
    void bindTo(Statement& st) const {
        for (std::size_t i = 0; i < args.size(); ++i)
            st.bindText(int(i + 1), args[i]);
    }
};

constexpr std::string_view providerNameCondition =
    "t.provider_id IN (SELECT id FROM providers WHERE name = ?)";

// The tasks carrying one tag, driven by the tag rows: CROSS JOIN keeps them first, in the order of
// their key (api_key, tag_key, created_at).
constexpr std::string_view taggedTasks = "task_tags g CROSS JOIN tasks t ON t.id = g.task_id";

// An UPDATE of `columns` and updated_at on the row `id` that also meets `guard`. A name that is
// not an updatable task column fails.
Result<Statement> prepareTaskUpdate(database::Connection& conn, std::string_view id,
                                    const TaskGuard& guard, const TaskColumns& columns);

// The columns a retry clears, with the task moved on to hand-over attempt + 1; the caller adds
// the status it goes to.
TaskColumns retryReset(std::int64_t attempt);

} // namespace reelvane::repository::task_sql

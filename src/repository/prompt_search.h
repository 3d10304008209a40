#pragma once

// Internal to the task repository's own source files: how a prompt search becomes conditions.

#include "database/sqlite.h"
#include "repository/task_sql.h"
#include "support/error.h"

#include <optional>
#include <string>
#include <string_view>

namespace reelvane::repository::task_sql {

// The tasks matching a prompt search, driven by the full-text index: CROSS JOIN keeps the index
// first, so a rare term never walks all of a key's tasks.
inline constexpr std::string_view searchedTasks =
    "tasks_fts f CROSS JOIN tasks t ON t.rowid = f.rowid";

// A search through the index: the rows holding `match`, of which those that also meet `confirm`
// (when set) are the ones LIKE finds.
struct IndexedSearch {
    std::string match;
    std::optional<std::string> confirm;
};

// The search through the index when `indexed`; none otherwise.
Result<std::optional<IndexedSearch>> planSearch(database::Connection& conn, std::string_view search,
                                                bool indexed);

// Adds the prompt search (when `search` is not empty) to `f` and gives the FROM clause it needs;
// through the index when `via` is given.
std::string_view addSearch(Filter& f, std::string_view search, const IndexedSearch* via);

} // namespace reelvane::repository::task_sql

#pragma once

#include "database/sqlite.h"
#include "repository/task_repository.h"

#include <cstdint>
#include <string_view>

// What the task queries of several files share.
namespace reelvane::repository {

// An UPDATE of `columns` and updated_at on the row `id` that also meets `guard`. A name that is
// not an updatable task column fails.
Result<database::Statement> prepareTaskUpdate(database::Connection& conn, std::string_view id,
                                              const TaskGuard& guard, const TaskColumns& columns);

// The columns a retry clears, with the task moved on to hand-over attempt + 1; the caller adds
// the status it goes to.
TaskColumns retryReset(std::int64_t attempt);

} // namespace reelvane::repository

#pragma once

#include "database/sqlite.h"
#include "support/error.h"

#include <string_view>

namespace reelvane::database {

// Creates the tables "providers", "models", "tasks" and "task_logs" when missing; in existing
// tables adds the missing columns and indexes. Also keeps the per-key task counts and the prompt
// search index, building them from the tasks when they are new. Never drops anything. All or
// nothing: a failure leaves the schema as it was.
Status autoMigrate(Connection& conn);

// Whether `name` is a column of the tasks table.
bool isTaskColumn(std::string_view name);

} // namespace reelvane::database

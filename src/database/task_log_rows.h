#pragma once

#include "database/sqlite.h"
#include "model/jsonb.h"
#include "model/task_log.h"
#include "support/error.h"

#include <string_view>
#include <vector>

// Storing and reading task-log rows.
namespace reelvane::database {

// Inserts by the creation rules: id, time and the "info" level are filled into the record.
Status insertTaskLog(Connection& conn, model::TaskLog& log);

// The task's log rows, oldest first.
Result<std::vector<model::TaskLog>> readTaskLogs(Connection& conn, std::string_view taskId);

} // namespace reelvane::database

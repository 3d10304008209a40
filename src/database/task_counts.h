#pragma once

#include "database/sqlite.h"
#include "support/error.h"

namespace reelvane::database {

// The table task_counts holds how many tasks there are per (api_key, provider_id, status,
// download_status), kept by triggers in the same transaction as every change to tasks, so totals
// and statistics read a few summary rows instead of counting the tasks. A null status or download
// status is kept as the empty text. Created and filled from the tasks when missing.
Status migrateTaskCounts(Connection& conn);

} // namespace reelvane::database

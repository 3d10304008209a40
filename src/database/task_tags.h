#pragma once

#include "database/sqlite.h"
#include "support/error.h"

namespace reelvane::database {

// The table task_tags holds one row per tag of a task, keyed by (api_key, tag_key, created_at,
// task_id), where tag_key is the tag folded to lower case and created_at the task's: the tag
// filter of the list reads the key's tasks with one tag newest first without a sort, and the
// tag summary counts them without visiting the tasks. Kept by triggers from tasks.tags in the same
// transaction as every change; created and filled from the tasks when missing.
Status migrateTaskTags(Connection& conn);

} // namespace reelvane::database

#pragma once

#include "database/sqlite.h"
#include "support/error.h"

namespace reelvane::database {

// The full-text index tasks_fts over tasks.prompt (FTS5, trigram tokenizer, so any substring of
// three or more characters is found, Chinese included), kept by triggers and built from the tasks
// when missing. An SQLite without FTS5 or the trigram tokenizer (before 3.34) gets no index: a
// warning is logged and searches fall back to LIKE.
Status migrateTaskSearch(Connection& conn);

// Whether the database holds the index.
Result<bool> hasTaskSearch(Connection& conn);

} // namespace reelvane::database

#pragma once

#include "database/sqlite.h"
#include "support/error.h"

namespace reelvane::database {

// The full-text index tasks_fts over tasks.prompt (FTS5 with the character and pair tokenizer of
// gram_tokenizer.h, so a search of any length is found through it, Chinese included), kept by
// triggers and built from the tasks when missing; the trigram index of earlier versions is
// replaced. An SQLite without FTS5 gets no index: a warning is logged and searches fall back to
// LIKE.
Status migrateTaskSearch(Connection& conn);

// Whether the database holds the index (the current kind).
Result<bool> hasTaskSearch(Connection& conn);

} // namespace reelvane::database

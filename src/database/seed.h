#pragma once

#include "database/sqlite.h"

namespace reelvane::database {

// Fills the provider catalogue of the settings into an empty providers table: one provider per
// enabled entry and its models, the first of them the default. Does nothing when the table holds
// any row. Problems are logged as warnings; it never fails.
void seedDefaultData(Database& db);

} // namespace reelvane::database

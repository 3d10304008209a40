#pragma once

#include "database/sqlite.h"
#include "support/error.h"

#include <memory>

namespace reelvane::database {

// Opens the database file of the program folder (creating it when missing), brings its schema up
// to date and seeds the provider catalogue. The handle is shared by every repository for the life
// of the process.
Result<std::shared_ptr<Database>> InitSQLite();

} // namespace reelvane::database

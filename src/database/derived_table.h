#pragma once

#include "database/sqlite.h"
#include "support/error.h"

#include <string_view>

namespace reelvane::database {

Result<bool> tableExists(Connection& conn, std::string_view table);

// A table kept from the tasks by triggers: when `table` is missing, `create` makes and fills it;
// then `triggers` (written with IF NOT EXISTS) are put in place.
Status migrateDerivedTable(Connection& conn, std::string_view table, std::string_view create,
                           std::string_view triggers);

} // namespace reelvane::database

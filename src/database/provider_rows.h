#pragma once

#include "database/sqlite.h"
#include "model/provider.h"
#include "support/error.h"

#include <string>
#include <string_view>

// Storing and reading provider and model rows.
namespace reelvane::database {

// The columns of a provider (9) or model (9) row in table order, each prefixed with `alias.`.
std::string providerColumnList(std::string_view alias);
std::string modelColumnList(std::string_view alias);

// Inserts by the creation rules: id, timestamps and defaults are filled into the record.
Status insertProvider(Connection& conn, model::Provider& p);
Status insertModel(Connection& conn, model::Model& m);

// Reads the record from the columns of the lists above, starting at column `first`.
Result<model::Provider> readProvider(const Statement& st, int first);
Result<model::Model> readModel(const Statement& st, int first);

} // namespace reelvane::database

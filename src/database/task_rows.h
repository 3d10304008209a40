#pragma once

#include "database/sqlite.h"
#include "model/task.h"
#include "support/error.h"

#include <string>
#include <string_view>

// Storing and reading task rows.
namespace reelvane::database {

// The 41 columns of a task row in table order, each prefixed with `alias.`.
std::string taskColumnList(std::string_view alias);
inline constexpr int taskColumnCount = 41;

// Inserts by the creation rules: id, timestamps and defaults are filled into the record.
Status insertTask(Connection& conn, model::Task& t);

// Reads the record from the columns of taskColumnList, starting at column `first`. A column that
// cannot be decoded (a broken image list, say) fails the read with the decoder's text.
Result<model::Task> readTask(const Statement& st, int first);

} // namespace reelvane::database

#pragma once

#include "support/error.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace reelvane::cli {

// One data line of a batch file, by column name.
using CsvRecord = std::map<std::string, std::string>;

// Reads a batch file as the batch page does: a header line naming the columns (prompt, duration,
// aspectRatio, imageUrl, style; others are ignored), then one task per line. Quoted fields may
// hold commas, quotes ("") and line breaks; a leading byte-order mark is skipped. Lines with an
// empty prompt are dropped. Fails with the line number for an unterminated quote, a file without
// a prompt column or without any task.
Result<std::vector<CsvRecord>> readBatchCsv(std::string_view text);

} // namespace reelvane::cli

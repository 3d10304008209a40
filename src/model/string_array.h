#pragma once

#include "database/value.h"
#include "support/error.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reelvane::model {

// A list of texts kept in one text column as a JSON array. Absent (no list at all) only when the
// column holds null.
using StringArray = std::optional<std::vector<std::string>>;

// Absent or empty: the text "[]"; otherwise the compact JSON array as bytes.
database::Value encodeStringArray(const StringArray& list);

// Null: absent. Empty, "[]" or "null": an empty list. Otherwise a JSON array of texts; anything
// else fails with the parser's text, and a number fails with "unsupported type for StringArray".
Result<StringArray> decodeStringArray(database::ColumnKind kind, std::string_view data);

} // namespace reelvane::model

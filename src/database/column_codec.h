#pragma once

#include "database/value.h"
#include "model/jsonb.h"
#include "model/string_array.h"
#include "support/error.h"

#include <string_view>

// The column encodings of the record fields that are kept as JSON text.
namespace reelvane::database {

// Absent or empty: the text "[]"; otherwise the compact JSON array as bytes.
Value encodeStringArray(const model::StringArray& list);

// Null: absent. Empty, "[]" or "null": an empty list. Otherwise a JSON array of texts; anything
// else fails with the parser's text, and a number fails with "unsupported type for StringArray".
Result<model::StringArray> decodeStringArray(ColumnKind kind, std::string_view data);

// Absent: null; otherwise the compact JSON object as bytes.
Value encodeJSONB(const model::JSONB& map);

// Null, empty or the JSON null: absent. Otherwise a JSON object; anything else fails with the
// parser's text, and a number fails with "type assertion failed".
Result<model::JSONB> decodeJSONB(ColumnKind kind, std::string_view data);

} // namespace reelvane::database

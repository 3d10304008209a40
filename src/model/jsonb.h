#pragma once

#include "database/value.h"
#include "support/error.h"

#include <boost/json/object.hpp>

#include <optional>
#include <string_view>

namespace reelvane::model {

// A map from text keys to any JSON value, kept in one text column as a JSON object.
using JSONB = std::optional<boost::json::object>;

// Absent: null; otherwise the compact JSON object as bytes.
database::Value encodeJSONB(const JSONB& map);

// Null, empty or the JSON null: absent. Otherwise a JSON object; anything else fails with the
// parser's text, and a number fails with "type assertion failed".
Result<JSONB> decodeJSONB(database::ColumnKind kind, std::string_view data);

} // namespace reelvane::model

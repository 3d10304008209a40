#pragma once

#include <boost/json/object.hpp>

#include <optional>

namespace reelvane::model {

// A map from text keys to any JSON value, kept in one text column as a JSON object (the column
// encoding lives with the database code).
using JSONB = std::optional<boost::json::object>;

} // namespace reelvane::model

#pragma once

#include <optional>
#include <string>
#include <vector>

namespace reelvane::model {

// A list of texts kept in one text column as a JSON array (the column encoding lives with the
// database code). Absent (no list at all) only when the column holds null.
using StringArray = std::optional<std::vector<std::string>>;

} // namespace reelvane::model

#pragma once

#include "support/error.h"

#include <boost/json/value.hpp>

#include <string_view>

namespace reelvane::api::binding {

// Decodes a request body holding exactly one JSON value (surrounding blanks allowed). An empty or
// blank body fails with "EOF"; other failures name what is wrong and where.
Result<boost::json::value> parseJsonBody(std::string_view body);

} // namespace reelvane::api::binding

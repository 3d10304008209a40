#pragma once

#include <string_view>

namespace reelvane::api::openapi {

// The OpenAPI description of the local API (openapi.json beside this header), built into the
// program. JSON text in UTF-8.
std::string_view document();

} // namespace reelvane::api::openapi

#pragma once

#include <string_view>

namespace reelvane::api::handler {

// The accepted image type that the bytes begin like ("image/jpeg", "image/png", "image/gif" or
// "image/webp"); empty for anything else, whatever the file is called.
std::string_view imageTypeOfContent(std::string_view bytes);

} // namespace reelvane::api::handler

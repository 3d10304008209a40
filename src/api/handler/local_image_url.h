#pragma once

#include "support/error.h"

#include <string>
#include <string_view>

namespace reelvane::api::handler {

// The file name inside the image folder named by a local image address: "/images/<name>", or the
// same behind "http://127.0.0.1:<port>" or "http://localhost:<port>". The name must be one bare
// file name (no "/", "\", "..", NUL, not empty), so the address can never reach outside the
// folder. The error text is meant for the page.
Result<std::string> localImageName(std::string_view localUrl);

} // namespace reelvane::api::handler

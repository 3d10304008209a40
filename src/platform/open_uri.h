#pragma once

#include "support/error.h"

#include <string>

namespace reelvane::platform {

// Whether `uri` is an http or https address (the only ones handed to the default browser).
bool isWebAddress(const std::string& uri);

// Opens an http or https address with the desktop's default handler, without waiting for it.
// Any other address is refused. No shell is involved.
Status openWebAddress(const std::string& uri);

} // namespace reelvane::platform

#pragma once

#include <string>

namespace reelvane::desktop {

// The application id that makes the desktop program unique per program folder: copies in one
// folder share it, copies in different folders do not.
std::string applicationId(const std::string& programFolder);

} // namespace reelvane::desktop

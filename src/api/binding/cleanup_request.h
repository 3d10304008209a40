#pragma once

#include "library/cleanup.h"
#include "support/error.h"

#include <string_view>

namespace reelvane::api::binding {

// Decodes {"olderThanDays"?, "keepBytes"?, "dryRun"?}: whole numbers of at least 0, at least one
// of the two; `dryRun` a boolean, true when absent (nothing is removed unless asked for plainly).
Result<library::CleanupRequest> bindCleanupRequest(std::string_view body);

} // namespace reelvane::api::binding

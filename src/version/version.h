#pragma once

#include <string>

// What this build is, fixed when it was built.
namespace reelvane::version {

// The release, with its leading "v" (for example "v1.5.2").
extern const char* const Version;
// When the build was made, "YYYY-MM-DD HH:MM:SS" (UTC), or "unknown".
extern const char* const BuildTime;
// The commit the build was made from, or "unknown" outside a checkout.
extern const char* const GitCommit;

} // namespace reelvane::version

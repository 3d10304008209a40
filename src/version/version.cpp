#include "version/version.h"

// The build sets these on this file alone, so a new commit recompiles nothing else.
#ifndef REELVANE_VERSION
#define REELVANE_VERSION "unknown"
#endif
#ifndef REELVANE_BUILD_TIME
#define REELVANE_BUILD_TIME "unknown"
#endif
#ifndef REELVANE_GIT_COMMIT
#define REELVANE_GIT_COMMIT "unknown"
#endif

namespace reelvane::version {

const char* const Version = REELVANE_VERSION;
const char* const BuildTime = REELVANE_BUILD_TIME;
const char* const GitCommit = REELVANE_GIT_COMMIT;

} // namespace reelvane::version

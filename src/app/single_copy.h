#pragma once

namespace reelvane::app {

// Two copies of the program in one folder would share its database, settings and log: the second
// one says so on standard error and ends with exit code 1. A folder where no lock file can be
// made (read-only) is not guarded.
void refuseSecondCopy(const char* programName);

} // namespace reelvane::app

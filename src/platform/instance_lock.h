#pragma once

#include <string>

namespace reelvane::platform {

enum class LockOutcome { Acquired, HeldElsewhere, Unavailable };

// Takes an exclusive advisory lock (flock) on `path`, creating the file when missing, and keeps it
// until the process ends, however it ends. HeldElsewhere: another process holds it. Unavailable:
// the file cannot be opened (a read-only folder), which callers may treat as no lock at all.
LockOutcome lockForProcessLifetime(const std::string& path);

} // namespace reelvane::platform

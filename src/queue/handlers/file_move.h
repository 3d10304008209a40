#pragma once

#include "support/error.h"

#include <filesystem>

namespace reelvane::queue::handlers {

// Puts the finished file `from` at `to` so that readers of `to`'s folder see either nothing or
// the whole file: a rename, or across file systems a copy into a hidden file beside `to`, flushed
// to disk, then renamed over `to`. `from` is gone afterwards.
Status moveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace reelvane::queue::handlers

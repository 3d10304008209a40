#pragma once

#include <string_view>

namespace reelvane::testutil {

// Whether `stored` is `original` as the program keeps a downloaded file: for an MP4, the same
// bytes from the first to the last but for the old moov box turned into a free box, followed by
// the new moov; any other file unchanged.
bool isStampedCopy(std::string_view stored, std::string_view original);

} // namespace reelvane::testutil

#pragma once

#include <array>
#include <string_view>

namespace reelvane::updater {

// Major, minor and patch: the first three runs of decimal digits before the first "-" or "+",
// wherever they stand; a missing one is 0. Runs beyond the third are ignored.
std::array<long long, 3> parseVersion(std::string_view text);

// -1, 0 or 1 after removing one leading lower-case "v" from each side.
int compareVersions(std::string_view a, std::string_view b);

} // namespace reelvane::updater

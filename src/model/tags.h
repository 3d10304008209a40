#pragma once

#include "support/error.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace reelvane::model {

inline constexpr std::size_t kMaxTagsPerTask = 10;
inline constexpr std::size_t kMaxTagLength = 32;

// The form two tags are compared in: ASCII letters folded to lower case, everything else as it is
// (the database folds with the same rule).
std::string tagKey(std::string_view tag);

// A task's tags as the user typed them: each trimmed of white space (ideographic space included),
// 1 to 32 characters, no control characters; a tag equal to an earlier one but for case is dropped,
// the first spelling kept; at most 10 remain. Fails with the reason for the first bad tag.
Result<std::vector<std::string>> normalizeTags(const std::vector<std::string>& tags);

} // namespace reelvane::model

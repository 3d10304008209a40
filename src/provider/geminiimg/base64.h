#pragma once

#include "support/error.h"

#include <string>
#include <string_view>

namespace reelvane::provider::geminiimg {

// Standard base64 with padding; line breaks are skipped. Anything else outside the alphabet, or
// misplaced padding, fails with "illegal base64 data at input byte %d".
Result<std::string> decodeBase64(std::string_view text);

} // namespace reelvane::provider::geminiimg

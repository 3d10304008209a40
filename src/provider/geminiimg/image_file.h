#pragma once

#include "support/error.h"

#include <string>
#include <string_view>

// Storing a generated image in the image folder.
namespace reelvane::provider::geminiimg {

// ".png", ".gif", ".webp"; ".jpg" for every other media type.
std::string_view extensionFor(std::string_view mimeType);

// "<first 8 characters of a new UUID>_<milliseconds since 1970><extension>".
Result<std::string> newImageFileName(std::string_view extension);

// Writes `bytes` as a new file at `path`, mode 0644. A failed write leaves no file behind.
Status writeImageFile(const std::string& path, std::string_view bytes);

} // namespace reelvane::provider::geminiimg

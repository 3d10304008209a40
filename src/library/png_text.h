#pragma once

#include "support/error.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace reelvane::library {

// Puts one iTXt chunk (UTF-8, uncompressed) per (keyword, text) entry just before the PNG's IEND,
// replacing earlier text chunks of those keywords. The file is replaced as a whole (written beside
// it, then renamed), so a crash leaves the old or the new image. Fails, leaving the file as it
// was, when it is no PNG file or cannot be written.
Status writePngText(const std::filesystem::path& file,
                    const std::vector<std::pair<std::string, std::string>>& entries);

} // namespace reelvane::library

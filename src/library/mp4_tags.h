#pragma once

#include "support/error.h"

#include <filesystem>
#include <string_view>

namespace reelvane::library {

// Sets the description ("desc") and comment ("©cmt") items of an MP4 or QuickTime file's
// moov/udta/meta/ilst, keeping every other item. The media data is never moved or rewritten: the
// new moov box is appended at the end of the file and the old one then turned into a free box, so
// the chunk offsets stay valid and a crash in between leaves a playable file. Fails, leaving the
// file as it was, when it is no MP4 file, cannot be opened for writing, or is damaged.
Status writeMp4Tags(const std::filesystem::path& file, std::string_view description,
                    std::string_view comment);

} // namespace reelvane::library

/*
 * Names an image's type from its leading bytes, trying each signature in turn.
 */
#include "api/handler/image_signature.h"

namespace reelvane::api::handler {

std::string_view imageTypeOfContent(std::string_view bytes) {
    using namespace std::string_view_literals;
    if (bytes.starts_with("\xFF\xD8\xFF"sv))
        return "image/jpeg";
    if (bytes.starts_with("\x89PNG\r\n\x1A\n"sv))
        return "image/png";
    if (bytes.starts_with("GIF87a"sv) || bytes.starts_with("GIF89a"sv))
        return "image/gif";
    // Bytes 4 to 7 hold the RIFF length, which varies, so they are skipped.
    if (bytes.size() >= 12 && bytes.starts_with("RIFF"sv) && bytes.substr(8, 4) == "WEBP"sv)
        return "image/webp";
    return {};
}

} // namespace reelvane::api::handler

/*
 * Compares a stored media file with its source by rebuilding the bytes the stored copy should
 * begin with. It walks the top-level MP4 boxes, each led by a 4-byte size and a 4-byte type, up to
 * the moov box.
 */
#include "testsupport/media_bytes.h"

#include <cstdint>
#include <string>

namespace reelvane::testutil {

namespace {

std::uint32_t be32(std::string_view b, std::size_t at) {
    // The cast to uint8_t comes first because a signed char of 0x80 or above would otherwise
    // spread its sign bits.
    return (std::uint32_t(std::uint8_t(b[at])) << 24) |
           (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

} // namespace

bool isStampedCopy(std::string_view stored, std::string_view original) {
    if (original.size() < 8 || original.substr(4, 4) != "ftyp")
        return stored == original;
    std::string expected(original);
    for (std::size_t at = 0; at + 8 <= original.size();) {
        const std::uint32_t size = be32(original, at);
        if (original.substr(at + 4, 4) == "moov") {
            expected.replace(at + 4, 4, "free");
            break;
        }
        // A size below 8 cannot cover its own header, and 0 would keep the loop in place for ever.
        if (size < 8)
            return false;
        at += size;
    }
    return stored.size() > original.size() && stored.starts_with(expected) &&
           stored.substr(original.size() + 4, 4) == "moov";
}

} // namespace reelvane::testutil

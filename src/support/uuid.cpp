/*
 * Draws 16 bytes from OpenSSL's random generator, marks them as version 4 and writes them as
 * hyphenated hex.
 */
#include "support/uuid.h"

#include <openssl/rand.h>

#include <array>

namespace reelvane {

Result<std::string> newUuidV4() {
    std::array<unsigned char, 16> b{};
    if (RAND_bytes(b.data(), int(b.size())) != 1)
        return fail("生成 UUID 失败: 随机数不可用");
    b[6] = (b[6] & 0x0F) | 0x40;
    // The top two bits become 10, so this byte's first digit is 8, 9, a or b.
    b[8] = (b[8] & 0x3F) | 0x80;
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        out += hex[b[i] >> 4];
        out += hex[b[i] & 0x0F];
    }
    return out;
}

} // namespace reelvane

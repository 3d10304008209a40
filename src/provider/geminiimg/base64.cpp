/*
 * Decodes base64 text into bytes held in a string. The first pass records where the characters
 * other than line breaks stand; the second takes them four at a time, looks each up in a table
 * built at compile time and packs 24 bits into up to three bytes. The first bad character ends the
 * decoding with its position in the original text.
 */
#include "provider/geminiimg/base64.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <vector>

namespace reelvane::provider::geminiimg {

namespace {

// Both markers are negative so that they cannot collide with the values 0 to 63.
constexpr int kInvalid = -1;
constexpr int kPad = -2;

constexpr std::array<int, 256> makeTable() {
    std::array<int, 256> table{};
    table.fill(kInvalid);
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    table['='] = kPad;
    return table;
}

constexpr auto kTable = makeTable();

std::unexpected<Error> illegalAt(std::size_t position) {
    return fail(fmt::format("illegal base64 data at input byte {}", position));
}

} // namespace

Result<std::string> decodeBase64(std::string_view text) {
    // Positions in `text` of the characters that count, so errors point into the input.
    std::vector<std::size_t> at;
    at.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            at.push_back(i);
    }
    // An incomplete last group is reported at its first character: with 6 characters, 6 / 4 * 4
    // gives at[4].
    if (at.size() % 4 != 0)
        return illegalAt(at.empty() ? text.size() : at[at.size() / 4 * 4]);

    std::string out;
    out.reserve(at.size() / 4 * 3);
    for (std::size_t q = 0; q < at.size(); q += 4) {
        const bool last = q + 4 == at.size();
        uint32_t bits = 0;
        int padding = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const int v = kTable[static_cast<unsigned char>(text[at[q + k]])];
            if (v == kInvalid)
                return illegalAt(at[q + k]);
            if (v == kPad) {
                // Padding only fills the end of the last group, after at least two characters.
                if (!last || k < 2)
                    return illegalAt(at[q + k]);
                ++padding;
                bits <<= 6;
                continue;
            }
            if (padding > 0)
                return illegalAt(at[q + k]);
            bits = (bits << 6) | static_cast<uint32_t>(v);
        }
        // "TQ==" gives the values 19 and 16 and two pads, so only the top byte, 77 or "M", is
        // kept.
        out.push_back(static_cast<char>((bits >> 16) & 0xFF));
        if (padding < 2)
            out.push_back(static_cast<char>((bits >> 8) & 0xFF));
        if (padding < 1)
            out.push_back(static_cast<char>(bits & 0xFF));
    }
    return out;
}

} // namespace reelvane::provider::geminiimg

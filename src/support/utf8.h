#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace reelvane::utf8 {

inline constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes the code point at `pos` and advances `pos` past it. A malformed or truncated sequence
// (overlong forms and surrogates included) yields kInvalid and advances one byte.
char32_t decode(std::string_view s, std::size_t& pos);

// Number of code points; each malformed byte counts as one.
std::size_t length(std::string_view s);

bool isValid(std::string_view s);

void append(std::string& out, char32_t cp);

} // namespace reelvane::utf8

/*
 * Reads up to three numbers from a version text and orders two versions by them as numbers, so
 * 1.10.0 ranks above 1.9.0.
 */
#include "updater/version_compare.h"

#include <limits>

namespace reelvane::updater {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view withoutV(std::string_view s) {
    if (!s.empty() && s.front() == 'v')
        s.remove_prefix(1);
    return s;
}

} // namespace

std::array<long long, 3> parseVersion(std::string_view text) {
    // Without a "-" or "+" the search gives npos and the whole text stays; "1.5.2-rc1" is cut to
    // "1.5.2", so both compare equal.
    text = text.substr(0, text.find_first_of("-+"));
    std::array<long long, 3> parts{0, 0, 0};
    std::size_t found = 0;
    std::size_t i = 0;
    while (found < parts.size() && i < text.size()) {
        if (!isDigit(text[i])) {
            ++i;
            continue;
        }
        long long value = 0;
        // Low enough that value * 10 + 9 still fits. Once value is above it, further digits are
        // consumed but no longer counted.
        constexpr long long kMax = std::numeric_limits<long long>::max() / 10 - 9;
        for (; i < text.size() && isDigit(text[i]); ++i)
            value = value > kMax ? value : value * 10 + (text[i] - '0'); // saturates, never wraps
        parts[found++] = value;
    }
    return parts;
}

int compareVersions(std::string_view a, std::string_view b) {
    const auto pa = parseVersion(withoutV(a));
    const auto pb = parseVersion(withoutV(b));
    for (std::size_t i = 0; i < pa.size(); ++i) {
        if (pa[i] != pb[i])
            return pa[i] > pb[i] ? 1 : -1;
    }
    return 0;
}

} // namespace reelvane::updater

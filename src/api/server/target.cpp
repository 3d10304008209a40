/*
 * Splits a request target into raw path and query, and percent-decodes a path in a separate step.
 * Splitting comes first, so an encoded "?" (%3F) stays part of the path.
 */
#include "api/server/target.h"

namespace reelvane::api::server {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<SplitTarget> splitTarget(std::string_view target) {
    if (!target.starts_with('/'))
        return std::nullopt;
    // Only the first "?" splits: "/a?b?c" gives "/a" and "b?c". Both views point into `target`,
    // which must outlive them.
    const std::size_t q = target.find('?');
    if (q == std::string_view::npos)
        return SplitTarget{target, {}};
    return SplitTarget{target.substr(0, q), target.substr(q + 1)};
}

std::optional<std::string> decodePath(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            out.push_back(raw[i]);
            continue;
        }
        // Two digits must follow the "%": "%4" has size 2, and 0 + 2 >= 2 rejects it.
        if (i + 2 >= raw.size())
            return std::nullopt;
        const int hi = hexValue(raw[i + 1]), lo = hexValue(raw[i + 2]);
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
            return std::nullopt;
        // "%20" gives 2 * 16 + 0 = 32, a space.
        out.push_back(char(hi * 16 + lo));
        i += 2;
    }
    return out;
}

} // namespace reelvane::api::server

/*
 * Reads the request headers that decide how a stored file is answered. The public functions each
 * pass a lambda to forEachElement, which cuts the header at its commas; where an element carries
 * parameters, qValue turns them into a weight. Nothing is kept between calls, and the pieces are
 * views into the caller's header text, so no string is copied.
 */
#include "api/pages/negotiation.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace reelvane::api::pages {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Calls fn(element) for each comma-separated element of a header list, trimmed.
template <class Fn> void forEachElement(std::string_view list, Fn fn) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view element = trim(list.substr(0, comma));
        // Empty elements are skipped: "gzip,,br" gives two calls, and an empty list gives none.
        if (!element.empty())
            fn(element);
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
}

// The q-value of "gzip;q=0.5" (1 when absent, 0 when unreadable).
double qValue(std::string_view params) {
    while (!params.empty()) {
        const std::size_t semi = params.find(';');
        const std::string_view param = trim(params.substr(0, semi));
        if (param.size() > 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=') {
            double q = 0;
            const std::string_view value = param.substr(2);
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), q);
            // The number must fill the whole value: "0.5x" reads as 0.5 but stops before the x, so
            // the result is 0 and the element is refused.
            return ec == std::errc() && end == value.data() + value.size() ? q : 0;
        }
        if (semi == std::string_view::npos)
            break;
        params.remove_prefix(semi + 1);
    }
    return 1;
}

} // namespace

Coding chooseCoding(std::string_view acceptEncoding, bool haveGzip, bool haveBrotli) {
    // -1: not named at all.
    double br = -1, gzip = -1, any = -1;
    forEachElement(acceptEncoding, [&](std::string_view element) {
        const std::size_t semi = element.find(';');
        const std::string_view name = trim(element.substr(0, semi));
        const double q = semi == std::string_view::npos ? 1 : qValue(element.substr(semi + 1));
        if (equalsNoCase(name, "br"))
            br = q;
        else if (equalsNoCase(name, "gzip") || equalsNoCase(name, "x-gzip"))
            gzip = std::max(gzip, q);
        else if (name == "*")
            any = q;
    });
    // A coding's own weight wins over "*". With "gzip;q=0, *" gzip is 0 and refused, while br
    // stays -1 and falls back on the 1 of "*", so brotli is chosen if the file has it.
    auto acceptable = [any](double q) { return q > 0 || (q < 0 && any > 0); };
    if (haveBrotli && acceptable(br))
        return Coding::Brotli;
    if (haveGzip && acceptable(gzip))
        return Coding::Gzip;
    return Coding::Identity;
}

bool noneMatchHits(std::string_view ifNoneMatch, std::string_view etag) {
    // Drops the weak mark from both sides but keeps the quotes, so W/"ab-gz" equals "ab-gz" and
    // differs from "ab-br".
    auto opaque = [](std::string_view tag) { return tag.starts_with("W/") ? tag.substr(2) : tag; };
    bool hit = false;
    forEachElement(ifNoneMatch, [&](std::string_view element) {
        hit = hit || element == "*" || opaque(element) == opaque(etag);
    });
    return hit;
}

bool acceptsHtml(std::string_view accept) {
    bool html = false;
    forEachElement(accept, [&](std::string_view element) {
        // A wildcard type does not count as naming HTML, and neither does "text/html;q=0".
        const std::size_t semi = element.find(';');
        if (equalsNoCase(trim(element.substr(0, semi)), "text/html"))
            html = html || semi == std::string_view::npos || qValue(element.substr(semi + 1)) > 0;
    });
    return html;
}

} // namespace reelvane::api::pages

/*
 * Builds a service::ListQuery from the query parameters of a request. Text parameters fall back to
 * empty strings, while the numbers and the starred flag keep the defaults of ListQuery when
 * absent. The first malformed parameter fails the whole query, and the message quotes its value.
 */
#include "api/binding/list_query.h"

#include "api/http_types.h"
#include "support/utf8.h"

#include <fmt/format.h>

#include <charconv>

namespace reelvane::api::binding {

namespace {

// Leaves `out` alone when the parameter is absent.
Status readNumber(const Request& req, std::string_view name, int& out) {
    const auto value = req.queryParam(name);
    if (!value)
        return {};
    if (value->empty()) {
        out = 0;
        return {};
    }
    // An optional sign, then decimal digits only.
    std::string_view digits = *value;
    const std::size_t first = (digits.front() == '+' || digits.front() == '-') ? 1 : 0;
    // The size test refuses a lone "+" or "-", which would otherwise pass as having no wrong
    // character.
    const bool decimal = digits.size() > first &&
                         digits.find_first_not_of("0123456789", first) == std::string_view::npos;
    if (!decimal)
        return fail(
            fmt::format("query parameter {}=\"{}\" is not a decimal integer", name, *value));
    // std::from_chars accepts a minus sign but no plus sign, so "+7" is handed over as "7".
    if (digits.front() == '+')
        digits.remove_prefix(1);
    int n = 0;
    // With the characters already checked, what can fail here is the range, as with 2147483648.
    // `out` is not touched in that case.
    if (std::from_chars(digits.data(), digits.data() + digits.size(), n).ec != std::errc())
        return fail(
            fmt::format("query parameter {}=\"{}\" is out of the integer range", name, *value));
    out = n;
    return {};
}

constexpr std::size_t kMaxSearchLength = 500;

// Inner spaces stay: for "  a b " the first and last kept positions are 2 and 4, giving the 3
// characters "a b". Text made only of spaces gives an empty view.
std::string_view trimSpaces(std::string_view s) {
    constexpr std::string_view spaces = " \t\r\n\f\v";
    const auto first = s.find_first_not_of(spaces);
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(spaces) - first + 1);
}

} // namespace

Result<service::ListQuery> bindListQuery(const Request& req) {
    service::ListQuery q;
    q.Provider = req.queryParam("provider").value_or("");
    q.Status = req.queryParam("status").value_or("");
    // Trimming before the length test means surrounding spaces do not count towards the 500.
    q.Search = trimSpaces(req.queryParam("q").value_or(""));
    if (utf8::length(q.Search) > kMaxSearchLength)
        return fail(fmt::format("搜索关键词过长，最多 {} 个字符", kMaxSearchLength));
    q.Tag = trimSpaces(req.queryParam("tag").value_or(""));
    // The match is exact, so "TRUE" or "yes" is an error and is not read as false.
    if (const auto starred = req.queryParam("starred")) {
        if (*starred == "1" || *starred == "true")
            q.Starred = true;
        else if (!starred->empty() && *starred != "0" && *starred != "false")
            return fail(fmt::format("query parameter starred=\"{}\" is not 1 or 0", *starred));
    }
    TRY(readNumber(req, "limit", q.Limit));
    TRY(readNumber(req, "offset", q.Offset));
    return q;
}

} // namespace reelvane::api::binding

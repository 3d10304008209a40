#include "api/binding/list_query.h"

#include "api/http_types.h"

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
    const bool decimal = digits.size() > first &&
                         digits.find_first_not_of("0123456789", first) == std::string_view::npos;
    if (!decimal)
        return fail(
            fmt::format("query parameter {}=\"{}\" is not a decimal integer", name, *value));
    if (digits.front() == '+')
        digits.remove_prefix(1);
    int n = 0;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), n).ec != std::errc())
        return fail(
            fmt::format("query parameter {}=\"{}\" is out of the integer range", name, *value));
    out = n;
    return {};
}

} // namespace

Result<service::ListQuery> bindListQuery(const Request& req) {
    service::ListQuery q;
    q.Provider = req.queryParam("provider").value_or("");
    q.Status = req.queryParam("status").value_or("");
    if (auto st = readNumber(req, "limit", q.Limit); !st)
        return fail(st.error());
    if (auto st = readNumber(req, "offset", q.Offset); !st)
        return fail(st.error());
    return q;
}

} // namespace reelvane::api::binding

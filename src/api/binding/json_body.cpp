#include "api/binding/json_body.h"

#include <boost/json/stream_parser.hpp>
#include <fmt/format.h>

namespace reelvane::api::binding {

namespace {

bool isJsonBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skipBlanks(std::string_view s, std::size_t pos) {
    while (pos < s.size() && isJsonBlank(s[pos]))
        ++pos;
    return pos;
}

} // namespace

Result<boost::json::value> parseJsonBody(std::string_view body) {
    if (skipBlanks(body, 0) == body.size())
        return fail("EOF");

    boost::json::stream_parser parser;
    boost::system::error_code ec;
    const std::size_t used = parser.write_some(body.data(), body.size(), ec);
    if (ec)
        return fail(fmt::format("invalid JSON at byte {}: {}", used, ec.message()));
    if (const std::size_t rest = skipBlanks(body, used); rest < body.size())
        return fail(fmt::format("invalid JSON at byte {}: unexpected data after the value", rest));
    parser.finish(ec);
    if (ec)
        return fail("invalid JSON: unexpected end of input");
    return parser.release();
}

} // namespace reelvane::api::binding

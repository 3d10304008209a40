/*
 * Checks request header names and values and brings names to one spelling. `setHeader` stores
 * under the canonical name without validating anything; `checkHeader` is the separate test for
 * that. Character tests cover ASCII only and do not depend on the locale.
 */
#include "httputil/headers.h"

#include <fmt/format.h>

namespace reelvane::httputil {

namespace {

bool isTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

} // namespace

bool isHttpToken(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (!isTokenChar(c))
            return false;
    return true;
}

std::string canonicalHeaderName(std::string_view name) {
    std::string out(name);
    if (!isHttpToken(name))
        return out;
    bool startOfWord = true;
    for (char& c : out) {
        c = startOfWord ? upper(c) : lower(c);
        // For "x-API-key" the flag is set at the start and after each hyphen, giving "X-Api-Key".
        startOfWord = c == '-';
    }
    return out;
}

void setHeader(Headers& headers, std::string_view name, std::string value) {
    headers[canonicalHeaderName(name)] = std::move(value);
}

Status checkHeader(std::string_view name, std::string_view value) {
    if (!isHttpToken(name))
        return fail(fmt::format("无效的请求头名称: {:?}", name));
    // The explicit length 3 keeps the NUL in the set; without it the literal would end after
    // "\r\n".
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        return fail(fmt::format("无效的请求头: {} 的值含有换行或空字符", name));
    return {};
}

} // namespace reelvane::httputil

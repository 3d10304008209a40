/*
 * Implements the lookups on a request and the builders of a response. Header names match without
 * regard to case, and the first match wins. A missing header or route parameter reads as an empty
 * string, so hasHeader is needed to tell an absent header from an empty one. The error and message
 * builders go through json, which sets body and content type together.
 */
#include "api/http_types.h"

#include <boost/json.hpp>
#include <boost/url/parse_query.hpp>

#include <strings.h>

namespace reelvane::api {

std::string Request::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (k.size() == name.size() && ::strncasecmp(k.data(), name.data(), name.size()) == 0)
            return v;
    return {};
}

bool Request::hasHeader(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (k.size() == name.size() && ::strncasecmp(k.data(), name.data(), name.size()) == 0)
            return true;
    return false;
}

std::optional<std::string> Request::queryParam(std::string_view name) const {
    auto params = boost::urls::parse_query(query);
    // A query that does not parse, for example with a broken percent escape, makes every parameter
    // count as missing.
    if (!params)
        return std::nullopt;
    boost::urls::encoding_opts opts;
    opts.space_as_plus = true;
    // The first match wins. With "a+b" as the value the result is "a b", and a name without "="
    // gives an empty string rather than nullopt.
    for (const auto& p : *params)
        if (p.key.decode(opts) == name)
            return p.has_value ? p.value.decode(opts) : std::string();
    return std::nullopt;
}

std::string Request::param(std::string_view name) const {
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

void Response::setHeader(std::string name, std::string value) {
    // Replaces the first header of that name and keeps its stored spelling, so overriding the
    // builders' Content-Type adds no duplicate.
    for (auto& [k, v] : headers)
        if (k.size() == name.size() && ::strncasecmp(k.data(), name.data(), name.size()) == 0) {
            v = std::move(value);
            return;
        }
    headers.emplace_back(std::move(name), std::move(value));
}

Response Response::json(int status, const boost::json::value& value) {
    Response r;
    r.status = status;
    r.body = boost::json::serialize(value);
    r.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    return r;
}

Response Response::error(int status, std::string_view text) {
    return json(status, boost::json::object{{"success", false}, {"error", text}});
}

Response Response::message(std::string_view text) {
    return json(200, boost::json::object{{"success", true}, {"message", text}});
}

Response Response::text(int status, std::string body, std::string contentType) {
    Response r;
    r.status = status;
    r.body = std::move(body);
    r.headers.emplace_back("Content-Type", std::move(contentType));
    return r;
}

} // namespace reelvane::api

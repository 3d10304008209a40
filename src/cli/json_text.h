#pragma once

#include <boost/json.hpp>

#include <string>
#include <string_view>

namespace reelvane::cli {

// A field of an answer as text: a string as it is, a number or flag in JSON, empty when absent
// or null.
inline std::string textOf(const boost::json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    if (!v || v->is_null())
        return {};
    if (v->is_string())
        return std::string(v->as_string());
    return boost::json::serialize(*v);
}

} // namespace reelvane::cli

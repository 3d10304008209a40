#pragma once

#include <span>
#include <string>
#include <string_view>

namespace reelvane::database {

// "a.x, a.y, ..." from fixed column names; `alias` empty gives the bare names.
inline std::string columnList(std::string_view alias, std::span<const std::string_view> names) {
    std::string out;
    for (auto name : names) {
        if (!out.empty())
            out += ", ";
        if (!alias.empty())
            out.append(alias).append(".");
        out.append(name);
    }
    return out;
}

// "?, ?, ..." with `n` placeholders.
inline std::string placeholders(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += i == 0 ? "?" : ", ?";
    return out;
}

} // namespace reelvane::database

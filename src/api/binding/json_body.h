#pragma once

#include "support/error.h"

#include <boost/json/value.hpp>

#include <cstddef>
#include <functional>
#include <string_view>

namespace reelvane::api::binding {

// What a first pass over a body found, before any value is built.
struct JsonShape {
    std::size_t values = 0;   // every value at any depth, containers included
    std::size_t topItems = 0; // elements of the outermost array (0 when it is not an array)
};

// Bodies may nest this deep; a value this much nested is no request.
inline constexpr std::size_t kMaxJsonDepth = 64;
// Each built value costs tens of bytes whatever its text, so their number is bounded before any
// is built; requests of this API stay far below it.
inline constexpr std::size_t kMaxJsonValues = 100'000;

// Decodes a request body holding exactly one JSON value (surrounding blanks allowed). An empty or
// blank body fails with "EOF"; other failures name what is wrong and where. The text is checked
// first without building anything; `check` then sees its shape and may refuse it before the
// values are built.
// At most `maxValues` values.
Result<boost::json::value> parseJsonBody(std::string_view body,
                                         const std::function<Status(const JsonShape&)>& check = {},
                                         std::size_t maxValues = kMaxJsonValues);

} // namespace reelvane::api::binding

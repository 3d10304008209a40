#pragma once

#include <boost/json/object.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace reelvane::eventbus {

// A message of the bus as its readers take it: {"type": "...", "data": {...}}.
struct BusMessage {
    std::string type;
    boost::json::object data;

    // The data's text or whole number at `key`; empty or 0 when absent or of another kind.
    [[nodiscard]] std::string text(std::string_view key) const;
    [[nodiscard]] int number(std::string_view key) const;
};

// The message in `json`; none when it is not an object with a text "type". A missing or malformed
// "data" reads as empty.
std::optional<BusMessage> readBusMessage(std::string_view json);

} // namespace reelvane::eventbus

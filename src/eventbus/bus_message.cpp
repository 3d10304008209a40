/*
 * Turns bus text into a BusMessage, giving none instead of an exception for malformed JSON, and
 * reads typed fields from its data.
 */
#include "eventbus/bus_message.h"

#include <boost/json.hpp>

namespace reelvane::eventbus {

namespace json = boost::json;

std::string BusMessage::text(std::string_view key) const {
    const auto* v = data.if_contains(key);
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

int BusMessage::number(std::string_view key) const {
    const auto* v = data.if_contains(key);
    // Only signed integers count: 3 gives 3, but 3.0 is parsed as a double and gives 0.
    return v && v->is_int64() ? static_cast<int>(v->get_int64()) : 0;
}

std::optional<BusMessage> readBusMessage(std::string_view text) {
    boost::system::error_code ec;
    json::value doc = json::parse(text, ec);
    if (ec || !doc.is_object())
        return std::nullopt;
    auto& message = doc.get_object();
    const auto* type = message.if_contains("type");
    if (!type || !type->is_string())
        return std::nullopt;
    BusMessage out{.type = std::string(type->get_string()), .data = {}};
    // Moved, since the parsed document is discarded on return.
    if (auto* data = message.if_contains("data"); data && data->is_object())
        out.data = std::move(data->get_object());
    return out;
}

} // namespace reelvane::eventbus

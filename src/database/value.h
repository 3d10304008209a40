#pragma once

#include "support/time_text.h"

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace reelvane::database {

// The storage class of a value as read back.
enum class ColumnKind { Null, Integer, Float, Text, Bytes };

// Bytes kept with the blob storage class.
struct Bytes {
    std::string data;
    friend bool operator==(const Bytes&, const Bytes&) = default;
};

// A value bound to a statement parameter: null, an integer, a text, bytes or a date-time (bound in
// its stored text form). Built implicitly so that column maps read naturally at the call site:
// {{"status", "completed"}, {"progress", 100}, {"completed_at", nowLocal()}}.
class Value {
public:
    using Storage = std::variant<std::monostate, int64_t, std::string, Bytes, Timestamp>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(std::string text) : v_(std::move(text)) {}
    Value(std::string_view text) : v_(std::string(text)) {}
    Value(const char* text) : v_(std::string(text)) {}
    Value(bool b) : v_(int64_t(b ? 1 : 0)) {}
    template <std::integral I>
    requires(!std::same_as<I, bool>) Value(I n) : v_(int64_t(n)) {}
    Value(Bytes bytes) : v_(std::move(bytes)) {}
    Value(const Timestamp& t) : v_(t) {}

    const Storage& get() const { return v_; }
    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }

    friend bool operator==(const Value&, const Value&) = default;

private:
    Storage v_;
};

} // namespace reelvane::database

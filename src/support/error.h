#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace reelvane {

// What went wrong, as the text the user or the log sees. `kind` lets callers tell apart the few
// failures they branch on without comparing texts.
struct Error {
    enum class Kind { Generic, NotFound, Cancelled };

    std::string text;
    Kind kind = Kind::Generic;

    Error() = default;
    explicit Error(std::string t, Kind k = Kind::Generic) : text(std::move(t)), kind(k) {}

    static Error notFound() { return Error("record not found", Kind::NotFound); }

    // "prefix: inner", keeping the inner kind so a wrapped not-found is still one.
    Error wrap(std::string_view prefix) const {
        return Error(std::string(prefix) + ": " + text, kind);
    }

    bool isNotFound() const { return kind == Kind::NotFound; }
};

template <class T>
using Result = std::expected<T, Error>;

using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string text) { return std::unexpected(Error(std::move(text))); }
inline std::unexpected<Error> fail(Error e) { return std::unexpected(std::move(e)); }

} // namespace reelvane

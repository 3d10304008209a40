#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>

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

// A value or the error that took its place. Never to be dropped unread: a caller that has no
// use for the outcome says so with a (void) cast.
template <class T> class [[nodiscard]] Result : public std::expected<T, Error> {
public:
    using std::expected<T, Error>::expected;
    Result(std::expected<T, Error> other) : std::expected<T, Error>(std::move(other)) {}
};

// Done, or the error why not.
using Status = Result<void>;

inline std::unexpected<Error> fail(std::string text) {
    return std::unexpected(Error(std::move(text)));
}
inline std::unexpected<Error> fail(Error e) {
    return std::unexpected(std::move(e));
}

namespace detail {
template <class T, class E> T tryValue(std::expected<T, E>&& result) {
    return std::move(*result);
}
template <class E> void tryValue(std::expected<void, E>&&) {}
} // namespace detail

} // namespace reelvane

// TRY(expr): when `expr` (a Result, a Status or another std::expected) holds an error, the
// enclosing function returns that error; otherwise TRY gives the value (nothing for a Status).
// Only inside functions that themselves return a std::expected with that error type.
#define TRY(...)                                                                                   \
    __extension__({                                                                                \
        auto reelvaneTried_ = (__VA_ARGS__);                                                       \
        if (!reelvaneTried_)                                                                       \
            return ::std::unexpected(::std::move(reelvaneTried_).error());                         \
        ::reelvane::detail::tryValue(::std::move(reelvaneTried_));                                 \
    })

#pragma once

#include "database/sqlite.h"
#include "support/error.h"
#include "support/time_text.h"

#include <optional>
#include <string>

namespace reelvane::database {

// Reads the columns of one result row in order, remembering the first failure, so a record is
// read field by field without a check after each one.
class RowReader {
public:
    RowReader(const Statement& st, int first) : st_(st), col_(first) {}

    std::string text() { return st_.columnText(col_++); }
    std::optional<std::string> optText() { return st_.columnOptText(col_++); }
    int64_t integer() { return st_.columnInt(col_++); }
    std::optional<int64_t> optInteger() {
        const int col = col_++;
        return st_.isNull(col) ? std::nullopt : std::optional<int64_t>(st_.columnInt(col));
    }
    bool boolean() { return st_.columnInt(col_++) != 0; }
    // A null date-time reads as the zero time.
    Timestamp time();
    std::optional<Timestamp> optTime();

    // Runs `decode(kind, bytes)` on the next column; a failure is kept and a default value
    // returned.
    template <class F> auto decoded(F&& decode) {
        const int col = col_++;
        auto r = decode(st_.columnKind(col), st_.columnText(col));
        using T = typename decltype(r)::value_type;
        if (!r) {
            note(r.error());
            return T{};
        }
        return std::move(*r);
    }

    // The first failure, if any.
    Status status() const { return error_ ? Status(fail(*error_)) : Status{}; }

private:
    void note(const Error& e) {
        if (!error_)
            error_ = e;
    }

    const Statement& st_;
    int col_;
    std::optional<Error> error_;
};

} // namespace reelvane::database

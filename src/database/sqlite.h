#pragma once

#include "database/value.h"
#include "support/error.h"
#include "support/fair_mutex.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace reelvane::database {

class Connection;
class Statement;

namespace detail {
template <class T> struct Unwrapped { using type = T; };
template <class T> struct Unwrapped<Result<T>> { using type = T; };
template <class T> inline constexpr bool isResult = false;
template <class T> inline constexpr bool isResult<Result<T>> = true;
} // namespace detail

// What a row reader gives for one row: its value, or the value inside its Result.
template <class Read>
using RowValue = typename detail::Unwrapped<
    std::remove_cvref_t<std::invoke_result_t<Read&, const Statement&>>>::type;

// A prepared statement in use. Parameters are bound by position (1-based), never spliced into the
// SQL text. A statement taken from the connection's cache is reset and its bindings cleared when
// this object goes away, so it is ready for the next caller. Must not outlive its Connection.
class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    ~Statement();

    Statement& bind(int index, const Value& value);
    Statement& bindNull(int index);
    Statement& bindInt(int index, int64_t value);
    Statement& bindText(int index, std::string_view text);
    // Bytes kept with the blob storage class.
    Statement& bindBlob(int index, std::string_view bytes);

    // Advances to the next row: true when a row is ready, false when done.
    Result<bool> step();
    // Steps until done, for statements that return no rows.
    Status run();

    // Calls `visit(const Statement&)` on each row in turn. `visit` returns nothing, a bool
    // (false stops after this row) or a Status (an error stops and is returned).
    template <class Visit> Status forEachRow(Visit&& visit);
    // Every row as `read(const Statement&)` gives it (a value or a Result, whose error stops and
    // is returned), in order.
    template <class Read> auto collect(Read&& read) -> Result<std::vector<RowValue<Read>>>;
    // The first row as `read` gives it; not found when there is none.
    template <class Read> auto one(Read&& read) -> Result<RowValue<Read>>;
    // The first column of the first row as an integer; `none` when there is no row.
    Result<int64_t> scalarInt(int64_t none = 0);

    int columnCount() const;
    ColumnKind columnKind(int col) const;
    bool isNull(int col) const;
    int64_t columnInt(int col) const;
    // The column as text (a blob's bytes as they are); "" for null.
    std::string columnText(int col) const;
    std::optional<std::string> columnOptText(int col) const;

private:
    friend class Connection;
    // `inUse` is the cache's flag for a cached statement, null for a private one.
    Statement(sqlite3* db, sqlite3_stmt* stmt, bool* inUse) : db_(db), stmt_(stmt), inUse_(inUse) {}
    void noteBind(int rc);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool* inUse_ = nullptr;
    int bindError_ = 0;
};

template <class Visit> Status Statement::forEachRow(Visit&& visit) {
    using Returned = std::invoke_result_t<Visit&, const Statement&>;
    while (TRY(step())) {
        if constexpr (std::is_void_v<Returned>) {
            visit(std::as_const(*this));
        } else if constexpr (std::is_same_v<Returned, bool>) {
            if (!visit(std::as_const(*this)))
                return {};
        } else {
            TRY(visit(std::as_const(*this)));
        }
    }
    return {};
}

template <class Read> auto Statement::collect(Read&& read) -> Result<std::vector<RowValue<Read>>> {
    std::vector<RowValue<Read>> rows;
    TRY(forEachRow([&](const Statement& st) -> Status {
        if constexpr (detail::isResult<std::invoke_result_t<Read&, const Statement&>>)
            rows.push_back(TRY(read(st)));
        else
            rows.push_back(read(st));
        return {};
    }));
    return rows;
}

template <class Read> auto Statement::one(Read&& read) -> Result<RowValue<Read>> {
    if (!TRY(step()))
        return fail(Error::notFound());
    return read(std::as_const(*this));
}

class Database;

// Exclusive use of the database's single connection for as long as this object lives. Every
// statement of every thread runs through one of these, one after another.
class Connection {
public:
    Connection(Connection&&) = default;

    // Prepares fixed SQL text (cached for reuse). The SQL never holds outside text: values go
    // through the bind calls of Statement.
    Result<Statement> prepare(std::string_view sql);
    // Runs fixed SQL text that takes no parameters (schema statements, pragmas).
    Status exec(std::string_view sql);
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int64_t changes() const;

    // Runs `body` inside one transaction: committed when it succeeds, rolled back otherwise.
    template <class F> Status transaction(F&& body) {
        TRY(exec("BEGIN"));
        Status result = body();
        if (auto st = exec(result ? "COMMIT" : "ROLLBACK"); !st && result)
            return st;
        return result;
    }

private:
    friend class Database;
    Connection(Database& db, std::unique_lock<FairMutex> lock) : db_(&db), lock_(std::move(lock)) {}

    Database* db_;
    std::unique_lock<FairMutex> lock_;
};

// The one open SQLite connection of the process, shared by every repository and thread.
class Database {
public:
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (creating it if missing) the database file at `path` with the connection settings:
    // WAL journal, synchronous NORMAL, busy timeout 5000 ms, cache of 10000 pages.
    static Result<std::shared_ptr<Database>> open(const std::string& path);

    // Waits for the connection and holds it until the returned object goes away.
    Connection connect() { return Connection(*this, std::unique_lock(mutex_)); }

    const std::string& path() const { return path_; }

private:
    friend class Connection;
    Database(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

    sqlite3* db_;
    std::string path_;
    // Fair, so a burst of requests cannot keep one caller waiting for long.
    FairMutex mutex_;
    struct Cached {
        sqlite3_stmt* stmt = nullptr;
        bool inUse = false;
    };
    std::unordered_map<std::string, Cached> cache_;
};

} // namespace reelvane::database

/*
 * Wraps a single SQLite connection, its lock and its reusable statements. Database::open
 * configures the handle, connect() gives a Connection that holds the lock, and prepare() lends out
 * Statements from a cache keyed by the SQL text. A Statement gives its cached handle back when
 * destroyed. SQLite's own connection mutex is switched off, so the handle, the cache and its
 * in-use flags all depend on the Connection's lock. Bind failures are held back until step()
 * reports them.
 */
#include "database/sqlite.h"

#include "database/gram_tokenizer.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <cstdio>

namespace reelvane::database {

namespace {

// SQLite's own diagnostics go to standard output, never into the program's log file. Notices
// (such as a WAL recovery) and the re-preparing of a statement after a schema change are routine
// and left out.
void writeDiagnostic(void*, int code, const char* msg) {
    // The low byte of an extended code is its primary code: a WAL recovery notice is 283, and 283
    // & 0xFF is 27, SQLITE_NOTICE.
    if ((code & 0xFF) == SQLITE_NOTICE || code == SQLITE_SCHEMA)
        return;
    std::fprintf(stdout, "sqlite: (%d) %s\n", code, msg);
    std::fflush(stdout);
}

// The log hook can only be set before SQLite initialises, which opening a database does, so open()
// calls this first.
void configureLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Fails harmlessly when the library was already initialised by someone else.
        sqlite3_config(SQLITE_CONFIG_LOG, writeDiagnostic, nullptr);
    });
}

// SQLite keeps only the latest error of a connection, so this must be read before another call on
// `db` replaces it.
Error errorOf(sqlite3* db) {
    return Error(sqlite3_errmsg(db));
}

} // namespace

// ---- Statement

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), inUse_(other.inUse_), bindError_(other.bindError_) {
    // The moved-from object's destructor then returns early; otherwise it would reset the
    // statement and mark it free while the new owner still uses it.
    other.stmt_ = nullptr;
}

Statement::~Statement() {
    if (!stmt_)
        return;
    // Without a cache flag nobody else holds this statement, so it is destroyed here.
    if (!inUse_) {
        sqlite3_finalize(stmt_);
        return;
    }
    // Reset ends a read that stopped halfway but keeps the bound values, so these are cleared
    // separately. Its return code only repeats a failure that step() has already reported.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    *inUse_ = false;
}

// Keeps the first failure, so binds can be chained without checks.
void Statement::noteBind(int rc) {
    if (rc != SQLITE_OK && bindError_ == 0)
        bindError_ = rc;
}

Statement& Statement::bindNull(int index) {
    noteBind(sqlite3_bind_null(stmt_, index));
    return *this;
}

Statement& Statement::bindInt(int index, int64_t value) {
    noteBind(sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

Statement& Statement::bindText(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, so callers may pass
    // temporaries, as bind() does with toDbText(). A view whose data pointer is null binds NULL,
    // not empty text.
    noteBind(
        sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement& Statement::bindBlob(int index, std::string_view bytes) {
    noteBind(sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bind(int index, const Value& value) {
    struct Binder {
        Statement& s;
        int i;
        void operator()(std::monostate) { s.bindNull(i); }
        void operator()(int64_t n) { s.bindInt(i, n); }
        void operator()(const std::string& t) { s.bindText(i, t); }
        void operator()(const Bytes& b) { s.bindBlob(i, b.data); }
        void operator()(const Timestamp& t) { s.bindText(i, toDbText(t)); }
    };
    std::visit(Binder{*this, index}, value.get());
    return *this;
}

Result<bool> Statement::step() {
    // A parameter that failed to bind would otherwise run as NULL, so the statement is not
    // executed at all.
    if (bindError_ != 0)
        return fail(fmt::format("bind parameter: {}", sqlite3_errstr(bindError_)));
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    return fail(errorOf(db_));
}

Status Statement::run() {
    // Any rows are passed over; a statement counts as complete only when step() answers false.
    while (true) {
        auto row = step();
        if (!row)
            return fail(row.error());
        if (!*row)
            return {};
    }
}

int Statement::columnCount() const {
    return sqlite3_column_count(stmt_);
}
ColumnKind Statement::columnKind(int col) const {
    switch (sqlite3_column_type(stmt_, col)) {
    case SQLITE_INTEGER:
        return ColumnKind::Integer;
    case SQLITE_FLOAT:
        return ColumnKind::Float;
    case SQLITE_TEXT:
        return ColumnKind::Text;
    case SQLITE_BLOB:
        return ColumnKind::Bytes;
    default:
        return ColumnKind::Null;
    }
}

bool Statement::isNull(int col) const {
    return sqlite3_column_type(stmt_, col) == SQLITE_NULL;
}
int64_t Statement::columnInt(int col) const {
    return sqlite3_column_int64(stmt_, col);
}

std::string Statement::columnText(int col) const {
    // Ask for the bytes after the pointer: the pointer call may convert the value.
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
    const int n = sqlite3_column_bytes(stmt_, col);
    // SQLite gives a null pointer for NULL and also for a zero-length blob; both become "".
    return p ? std::string(p, std::size_t(n)) : std::string();
}

std::optional<std::string> Statement::columnOptText(int col) const {
    if (isNull(col))
        return std::nullopt;
    return columnText(col);
}

// ---- Connection

Result<Statement> Connection::prepare(std::string_view sql) {
    sqlite3* db = db_->db_;
    auto& cache = db_->cache_;
    auto it = cache.find(std::string(sql));
    // A free cached statement was reset by its last user, so it only needs marking as taken.
    if (it != cache.end() && !it->second.inUse) {
        it->second.inUse = true;
        return Statement(db, it->second.stmt, &it->second.inUse);
    }

    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return fail(errorOf(db));
    }
    // The cached copy is in use further up the same call chain: hand out a private one.
    if (it != cache.end())
        return Statement(db, stmt, nullptr);
    // The Statement keeps a pointer to this flag. Elements of an unordered_map stay in place when
    // it rehashes, so later inserts do not invalidate it; erasing the entry would.
    auto& slot = cache.emplace(std::string(sql), Database::Cached{stmt, true}).first->second;
    return Statement(db, stmt, &slot.inUse);
}

Status Connection::exec(std::string_view sql) {
    char* msg = nullptr;
    const int rc = sqlite3_exec(db_->db_, std::string(sql).c_str(), nullptr, nullptr, &msg);
    if (rc == SQLITE_OK)
        return {};
    // SQLite may fail without giving a message, in which case the text for the code is used.
    Error err(msg ? msg : sqlite3_errstr(rc));
    sqlite3_free(msg);
    return fail(std::move(err));
}

int64_t Connection::changes() const {
    return sqlite3_changes64(db_->db_);
}

// ---- Database

Database::~Database() {
    // Statements go before the handle: sqlite3_close_v2 would otherwise keep the connection alive
    // until the last one is finalized.
    for (auto& [sql, cached] : cache_)
        sqlite3_finalize(cached.stmt);
    sqlite3_close_v2(db_);
}

Result<std::shared_ptr<Database>> Database::open(const std::string& path) {
    configureLibraryOnce();
    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open normally still yields a handle, which holds the message and must be
        // closed; it is null only when SQLite could not allocate it.
        Error err(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        sqlite3_close_v2(raw);
        return fail(err.wrap("打开数据库失败"));
    }
    sqlite3_extended_result_codes(raw, 1);
    // From here `db` owns the handle, so the error returns below close it through the destructor.
    std::shared_ptr<Database> db(new Database(raw, path));

    // Set before the journal mode changes, so that a lock held by another process is waited for up
    // to 5 seconds.
    sqlite3_busy_timeout(raw, 5000);
    // Before any statement that touches the prompt index. Without FTS5 the index is never built
    // and searches read the prompts.
    (void)registerGramTokenizer(raw);
    // Declared after `db` so that it is destroyed first: on an error return the statement goes
    // back to the cache, the lock is released, and only then is the database closed.
    auto conn = db->connect();
    // journal_mode answers with the mode now in force: WAL must really be on.
    auto mode = conn.prepare("PRAGMA journal_mode=WAL");
    if (!mode)
        return fail(mode.error().wrap("打开数据库失败"));
    auto row = mode->step();
    if (!row)
        return fail(row.error().wrap("打开数据库失败"));
    // When SQLite cannot switch, it may answer with the old mode, such as "delete", instead of an
    // error, so the text itself is compared.
    if (!*row || mode->columnText(0) != "wal")
        return fail(Error(fmt::format("打开数据库失败: journal mode is {}", mode->columnText(0))));
    for (std::string_view pragma : {"PRAGMA synchronous=NORMAL", "PRAGMA cache_size=10000"}) {
        if (auto st = conn.exec(pragma); !st)
            return fail(st.error().wrap("打开数据库失败"));
    }
    return db;
}

} // namespace reelvane::database

#pragma once

#include "support/error.h"

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// The process-wide structured logger: one key=value record per line
// (time=... level=INFO msg=... key=value ...). Info is the lowest level written.
namespace reelvane::log {

enum class Level : int { Debug = -4, Info = 0, Warn = 4, Error = 8 };

struct Attr {
    std::string key;
    std::string value;

    Attr(std::string_view k, std::string_view v) : key(k), value(v) {}
    Attr(std::string_view k, const char* v) : key(k), value(v) {}
    Attr(std::string_view k, const std::string& v) : key(k), value(v) {}
    Attr(std::string_view k, const reelvane::Error& e) : key(k), value(e.text) {}
    template <class I>
    requires std::is_integral_v<I> &&(!std::is_same_v<I, bool>)Attr(std::string_view k, I v)
        : key(k), value(std::to_string(v)) {}
    Attr(std::string_view k, bool v) : key(k), value(v ? "true" : "false") {}
};

// Opens `path` for appending (mode 0644 when new) and logs there; if it cannot be opened, logs to
// standard output without saying so. Something other than a regular file in its place (a FIFO, a
// folder, a device) is refused with an error, and standard output is used. Safe to call again
// (the previous file is closed).
Status init(const std::string& path);

// Closes the log file, if one is open; later records go to standard output.
void close();

void write(Level level, std::string_view msg, std::initializer_list<Attr> attrs = {});

inline void debug(std::string_view msg, std::initializer_list<Attr> attrs = {}) {
    write(Level::Debug, msg, attrs);
}
inline void info(std::string_view msg, std::initializer_list<Attr> attrs = {}) {
    write(Level::Info, msg, attrs);
}
inline void warn(std::string_view msg, std::initializer_list<Attr> attrs = {}) {
    write(Level::Warn, msg, attrs);
}
inline void error(std::string_view msg, std::initializer_list<Attr> attrs = {}) {
    write(Level::Error, msg, attrs);
}

// One record as written, without the line break; exposed for tests.
std::string formatRecord(std::chrono::system_clock::time_point when, Level level,
                         std::string_view msg, std::initializer_list<Attr> attrs);

// A value as written: bare, or quoted with escapes when empty or holding a space, '=', '"' or a
// character that is not printable.
std::string quoteIfNeeded(std::string_view value);

} // namespace reelvane::log

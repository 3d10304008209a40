/*
 * Writes log records as lines of key=value pairs to a file or, when none is open, to standard
 * output. write formats a record through formatRecord, which quotes values with quoteIfNeeded, and
 * then sends the line out under the lock. init and close swap the shared descriptor under the same
 * lock, so no line goes to a descriptor that is being closed.
 */
#include "support/logger.h"

#include "support/time_text.h"
#include "support/unique_fd.h"
#include "support/utf8.h"

#include <fmt/format.h>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace reelvane::log {

namespace {

// Guards `g_fd` and is held through each write, which keeps the lines of different threads apart.
std::mutex g_mutex;
int g_fd = -1; // the log file; -1 means standard output

std::string_view levelName(Level level) {
    switch (level) {
    case Level::Debug:
        return "DEBUG";
    case Level::Info:
        return "INFO";
    case Level::Warn:
        return "WARN";
    case Level::Error:
        return "ERROR";
    }
    return "INFO";
}

// Spaces and characters without a visible form outside ASCII.
bool isSpaceOrUnprintable(char32_t cp) {
    // The mask test catches the last two code points of every plane: 0x1FFFF & 0xFFFE is 0xFFFE,
    // so 0x1FFFF matches.
    return (cp >= 0x80 && cp <= 0xA0) || cp == 0xAD || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202F) ||
           (cp >= 0x205F && cp <= 0x206F) || cp == 0x3000 || (cp >= 0xD800 && cp <= 0xF8FF) ||
           cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB) || (cp & 0xFFFE) == 0xFFFE ||
           cp >= 0xE0000;
}

// An empty value needs quotes to be seen at all; a space, an equals sign or a quote would blur
// where a pair ends. A backslash alone does not call for quotes.
bool needsQuoting(std::string_view s) {
    if (s.empty())
        return true;
    for (std::size_t pos = 0; pos < s.size();) {
        const char32_t cp = utf8::decode(s, pos);
        if (cp == utf8::kInvalid)
            return true;
        if (cp < 0x80) {
            if (cp == ' ' || cp == '=' || cp == '"' || cp < 0x20 || cp == 0x7F)
                return true;
            continue;
        }
        if (isSpaceOrUnprintable(cp))
            return true;
    }
    return false;
}

// Gives up without a word on an error, as there is no other place to report it; stopping at 0 also
// avoids an endless loop.
void writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data.remove_prefix(std::size_t(n));
    }
}

} // namespace

// The value `a "b"` comes out as `"a \"b\""`, while `abc` stays bare. Each `continue` in the
// switch moves on to the next character of the loop, past the general cases below it.
std::string quoteIfNeeded(std::string_view value) {
    if (!needsQuoting(value))
        return std::string(value);
    std::string out = "\"";
    for (std::size_t pos = 0; pos < value.size();) {
        const std::size_t start = pos;
        const char32_t cp = utf8::decode(value, pos);
        switch (cp) {
        case '"':
            out += "\\\"";
            continue;
        case '\\':
            out += "\\\\";
            continue;
        case '\a':
            out += "\\a";
            continue;
        case '\b':
            out += "\\b";
            continue;
        case '\f':
            out += "\\f";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\t':
            out += "\\t";
            continue;
        case '\v':
            out += "\\v";
            continue;
        default:
            break;
        }
        if (cp == utf8::kInvalid)
            out += fmt::format("\\x{:02x}", static_cast<unsigned char>(value[start]));
        else if (cp < 0x20 || cp == 0x7F)
            out += fmt::format("\\x{:02x}", unsigned(cp));
        else if (cp >= 0x80 && isSpaceOrUnprintable(cp))
            out += cp > 0xFFFF ? fmt::format("\\U{:08x}", unsigned(cp))
                               : fmt::format("\\u{:04x}", unsigned(cp));
        else
            out.append(value.substr(start, pos - start));
    }
    out += '"';
    return out;
}

std::string formatRecord(std::chrono::system_clock::time_point when, Level level,
                         std::string_view msg, std::initializer_list<Attr> attrs) {
    std::string line = fmt::format("time={} level={} msg={}", toLogTime(when), levelName(level),
                                   quoteIfNeeded(msg));
    for (const Attr& a : attrs) {
        line += ' ';
        line += quoteIfNeeded(a.key);
        line += '=';
        line += quoteIfNeeded(a.value);
    }
    return line;
}

namespace {

bool isNonRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

Status refuse(const std::string& path) {
    return fail(fmt::format("日志文件不是普通文件: {}", path));
}

} // namespace

// A path that is not a regular file gives an error; any other failure to open gives success, and
// the log goes to standard output.
Status init(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO put in the log's place would wait for a reader forever.
    UniqueFd fd(::open(path.c_str(),
                       O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644));
    Status result;
    if (fd.get() >= 0) {
        struct stat st {};
        // Checks the descriptor rather than the path, so the answer is about the very file that
        // was opened.
        if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            fd.close();
            result = refuse(path);
        } else {
            ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
        }
    } else if (isNonRegularFile(path)) {
        // A FIFO without a reader fails to open at all.
        result = refuse(path);
    }
    // The descriptor leaves its owner here, because `g_fd` must outlive this call.
    const int opened = fd.get() >= 0 ? fd.release() : -1;
    std::lock_guard lock(g_mutex);
    if (g_fd >= 0)
        ::close(g_fd);
    // Replaced even after a failure, so the earlier log file is not kept in use.
    g_fd = opened;
    return result;
}

// Later records go to standard output until init opens a file again.
void close() {
    std::lock_guard lock(g_mutex);
    if (g_fd >= 0)
        ::close(g_fd);
    g_fd = -1;
}

void write(Level level, std::string_view msg, std::initializer_list<Attr> attrs) {
    if (level < Level::Info)
        return;
    // Formatting happens before the lock is taken, and the newline joins the text so that both go
    // out in the same locked write.
    std::string line = formatRecord(std::chrono::system_clock::now(), level, msg, attrs);
    line += '\n';
    std::lock_guard lock(g_mutex);
    writeAll(g_fd >= 0 ? g_fd : STDOUT_FILENO, line);
}

} // namespace reelvane::log

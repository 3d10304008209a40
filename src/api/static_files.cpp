/*
 * Answers requests for the files below one folder. StaticFolder::serve first looks for encoded
 * separators in the raw target, then has resolveInFolder turn the decoded rest into a canonical
 * path, and reads size and modification time from it. From these it decides in a fixed order: 304
 * for an unchanged file, then 416 or 206 for a range, else the whole file. The response names a
 * path, offset and length in a FileBody instead of holding the bytes. Requests share no state but
 * the root path.
 */
#include "api/static_files.h"

#include "support/time_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace reelvane::api {

namespace fs = std::filesystem;

namespace {

// Indexed by tm_wday and tm_mon, which both count from 0 (Sunday, January), so the order of the
// entries matters.
constexpr std::array<std::string_view, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

Response notFound() {
    return Response::text(404, "404 Not Found");
}

bool containsNoCase(std::string_view haystack, std::string_view needle) {
    auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                          [](char a, char b) {
                              // The cast is needed because std::tolower is undefined for negative
                              // values, which bytes above 127 become where char is signed.
                              return std::tolower(static_cast<unsigned char>(a)) ==
                                     std::tolower(static_cast<unsigned char>(b));
                          });
    return it != haystack.end();
}

// A relative path that cannot climb: no "..", no backslash, no NUL, not absolute.
bool isSafeRelative(std::string_view rel) {
    if (rel.empty() || rel.front() == '/')
        return false;
    if (rel.find('\0') != std::string_view::npos || rel.find('\\') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    // Checks whole segments: "a/.." yields "a" and then "..", which fails, while "a..b" passes.
    // With no further slash, std::min makes the end of the text the segment's end, so the last
    // segment is checked too.
    while (start <= rel.size()) {
        const std::size_t end = std::min(rel.find('/', start), rel.size());
        if (rel.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// True when `inner` is `outer` or lies below it (both canonical).
bool isWithin(const fs::path& outer, const fs::path& inner) {
    auto o = outer.begin(), i = inner.begin();
    // Compares component by component, because a text prefix would wrongly place "/srv/media2"
    // inside "/srv/media".
    for (; o != outer.end(); ++o, ++i)
        if (i == inner.end() || *o != *i)
            return false;
    return true;
}

// Takes plain decimal digits only: from_chars accepts no sign for an unsigned type and no leading
// space, and reports a value beyond 64 bits as an error. The end check rejects leftovers such as
// "12x".
bool parseNumber(std::string_view s, std::uint64_t& out) {
    if (s.empty())
        return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

int indexOf(std::string_view name, const auto& table) {
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i] == name)
            return int(i);
    return -1;
}

} // namespace

std::string_view contentTypeFor(std::string_view fileName) {
    struct Entry {
        std::string_view ext, type;
    };
    static constexpr Entry kTypes[] = {
        {".mp4", "video/mp4"},
        {".m4v", "video/mp4"},
        {".webm", "video/webm"},
        {".mov", "video/quicktime"},
        {".mkv", "video/x-matroska"},
        {".avi", "video/x-msvideo"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".png", "image/png"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".bmp", "image/bmp"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
        {".json", "application/json"},
    };
    const std::size_t dot = fileName.rfind('.');
    // A slash after the last dot means the dot belongs to a folder name, as in "v1.2/readme".
    if (dot == std::string_view::npos || fileName.find('/', dot) != std::string_view::npos)
        return "application/octet-stream";
    std::string ext(fileName.substr(dot));
    // Lowercasing lets ".MP4" match, so the extensions in the table must be written in lower case.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const auto& e : kTypes)
        if (e.ext == ext)
            return e.type;
    return "application/octet-stream";
}

std::string formatHttpDate(std::chrono::system_clock::time_point t) {
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    ::gmtime_r(&secs, &tm);
    char buf[40];
    // The names come from the tables because strftime would follow the process locale. Passing
    // data() to "%s" works since each entry views a whole, NUL-terminated literal.
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT",
                  kDays[std::size_t(tm.tm_wday)].data(), tm.tm_mday,
                  kMonths[std::size_t(tm.tm_mon)].data(), tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                  tm.tm_sec);
    return buf;
}

std::optional<std::chrono::system_clock::time_point> parseHttpDate(std::string_view s) {
    // "Sun, 06 Nov 1994 08:49:37 GMT"
    if (s.size() != 29 || s[3] != ',' || s[4] != ' ' || s[7] != ' ' || s[11] != ' ' ||
        s[16] != ' ' || s[19] != ':' || s[22] != ':' || s.substr(25) != " GMT")
        return std::nullopt;
    // The weekday only has to be a known name; it is not compared with the date.
    if (indexOf(s.substr(0, 3), kDays) < 0)
        return std::nullopt;
    const int month = indexOf(s.substr(8, 3), kMonths);
    std::uint64_t day, year, hour, minute, second;
    if (month < 0 || !parseNumber(s.substr(5, 2), day) || !parseNumber(s.substr(12, 4), year) ||
        !parseNumber(s.substr(17, 2), hour) || !parseNumber(s.substr(20, 2), minute) ||
        !parseNumber(s.substr(23, 2), second))
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{std::chrono::year(int(year)), std::chrono::month(unsigned(month + 1)),
                              std::chrono::day(unsigned(day))};
    // ok() rejects days such as 31 Feb. Second 60 is let through for leap seconds and rolls over
    // in the sum below: 23:59:60 becomes 00:00:00 of the next day.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    return clampToClock(sys_days(date) + hours(hour) + minutes(minute) + seconds(second));
}

// An empty result has the kind Whole, so headers that cannot be understood are ignored rather than
// refused. Unsatisfiable is kept for well-formed ranges that select no byte.
RangeRequest parseRange(std::string_view header, std::uint64_t size) {
    if (!header.starts_with("bytes="))
        return {};
    std::string_view spec = header.substr(6);
    while (!spec.empty() && spec.front() == ' ')
        spec.remove_prefix(1);
    while (!spec.empty() && spec.back() == ' ')
        spec.remove_suffix(1);
    if (spec.find(',') != std::string_view::npos)
        return {};
    const std::size_t dash = spec.find('-');
    if (dash == std::string_view::npos)
        return {};
    const std::string_view first = spec.substr(0, dash), last = spec.substr(dash + 1);
    std::uint64_t a = 0, b = 0;
    if (first.empty()) { // the last b bytes
        if (!parseNumber(last, b))
            return {};
        if (b == 0 || size == 0)
            return {RangeRequest::Kind::Unsatisfiable, {}};
        // With 1000 bytes, "-300" gives offset 700 and length 300; "-5000" is cut to 1000 and
        // gives offset 0. Without the cut, size - b would wrap around.
        b = std::min(b, size);
        return {RangeRequest::Kind::Part, {size - b, b}};
    }
    if (!parseNumber(first, a))
        return {};
    // An open end means the last byte: "200-" of 1000 bytes gives b = 999 and a length of 800.
    // Size 0 is handled apart because size - 1 would wrap.
    if (last.empty())
        b = size == 0 ? 0 : size - 1;
    else if (!parseNumber(last, b) || b < a)
        return {};
    // Must come before the next step: it also catches every range on an empty file, so size - 1
    // cannot wrap there.
    if (a >= size)
        return {RangeRequest::Kind::Unsatisfiable, {}};
    // An end past the file is cut to the last byte: "900-5000" of 1000 bytes becomes 900 to 999,
    // length 100. Both ends are inclusive, hence the + 1.
    b = std::min(b, size - 1);
    return {RangeRequest::Kind::Part, {a, b - a + 1}};
}

std::optional<fs::path> resolveInFolder(const fs::path& folder, std::string_view rest) {
    if (!isSafeRelative(rest))
        return std::nullopt;
    std::error_code ec;
    // The folder is resolved as well, since a link in its own path would otherwise make the
    // comparison with the resolved file fail.
    const fs::path root = fs::canonical(folder, ec);
    if (ec)
        return std::nullopt;
    // canonical fails for a missing file, which thus ends like a forbidden one: no path.
    fs::path file = fs::canonical(root / fs::path(rest), ec);
    if (ec || !isWithin(root, file))
        return std::nullopt;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return file;
}

StaticFolder::StaticFolder(std::string root) : root_(std::move(root)) {}

Response StaticFolder::serve(const Request& req, std::string_view rest) const {
    // An encoded "/" or "\" would let one segment of the raw path name several folders.
    const std::string_view rawPath = std::string_view(req.target).substr(0, req.target.find('?'));
    // Looks at the raw target because `rest` is already decoded, where an encoded slash can no
    // longer be told from a real one.
    if (containsNoCase(rawPath, "%2f") || containsNoCase(rawPath, "%5c"))
        return notFound();
    const auto resolved = resolveInFolder(root_, rest);
    if (!resolved)
        return notFound();
    const fs::path& file = *resolved;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return notFound();

    const auto size = std::uint64_t(st.st_size);
    const auto modified =
        clampToClock(std::chrono::sys_seconds(std::chrono::seconds(st.st_mtim.tv_sec)));
    const std::string lastModified = formatHttpDate(modified);

    Response res;
    res.headers = {{"Accept-Ranges", "bytes"},
                   {"Content-Type", std::string(contentTypeFor(file.filename().native()))},
                   {"Last-Modified", lastModified}};

    // Tested before Range, so an unchanged file answers 304 even when a part was asked for. File
    // time is taken in whole seconds, the precision of the header, so a date we sent compares
    // equal when it comes back.
    if (auto since = parseHttpDate(req.header("If-Modified-Since")); since && modified <= *since) {
        res.status = 304;
        // Relies on Content-Type being second in the list above.
        res.headers.erase(res.headers.begin() + 1); // no body, so no content type
        return res;
    }

    RangeRequest range;
    if (const std::string header = req.header("Range"); !header.empty()) {
        const std::string ifRange = req.header("If-Range");
        // If-Range must repeat our Last-Modified text exactly; anything else, an entity tag
        // included, gets the whole file, so a client does not join parts of different versions.
        if (ifRange.empty() || ifRange == lastModified)
            range = parseRange(header, size);
    }
    switch (range.kind) {
    case RangeRequest::Kind::Unsatisfiable:
        // Replaces the response built so far, headers included, so Accept-Ranges has to be set
        // again.
        res = Response::text(416, "416 Range Not Satisfiable");
        res.setHeader("Accept-Ranges", "bytes");
        res.setHeader("Content-Range", "bytes */" + std::to_string(size));
        return res;
    case RangeRequest::Kind::Part:
        res.status = 206;
        // The header wants the last byte's position, not the length: offset 200 and length 300 of
        // 1000 bytes read "bytes 200-499/1000".
        res.setHeader("Content-Range",
                      "bytes " + std::to_string(range.range.offset) + "-" +
                          std::to_string(range.range.offset + range.range.length - 1) + "/" +
                          std::to_string(size));
        res.file = FileBody{file, range.range.offset, range.range.length};
        return res;
    case RangeRequest::Kind::Whole:
        break;
    }
    res.file = FileBody{file, 0, size};
    return res;
}

} // namespace reelvane::api

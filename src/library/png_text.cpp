/*
 * Rebuilds a PNG in memory chunk by chunk and hands the result to replaceFile. Chunks that stay
 * are copied with their stored checksums, which are not verified; only the added text chunks get a
 * newly computed one. The file on disk is not touched until the whole image has been walked up to
 * its IEND.
 */
#include "library/png_text.h"

#include "library/file_io.h"
#include "support/atomic_file.h"

#include <fmt/format.h>

#include <array>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace reelvane::library {

namespace {

constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
// An image beyond this is no picture this program stores.
constexpr std::uintmax_t kMaxPngSize = 256ull << 20;

// The table holds the result of eight shift steps for each byte value, so the main loop needs one
// lookup per byte. It is built once, on the first call.
std::uint32_t crc32(std::string_view bytes) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : bytes)
        c = table[(c ^ std::uint8_t(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The length counts the data alone, while the checksum covers type and data. An empty chunk thus
// takes 12 bytes: length, type and checksum.
std::string chunk(std::string_view type, std::string_view data) {
    std::string out;
    putBe32(out, std::uint32_t(data.size()));
    std::string body(type);
    body += data;
    out += body;
    putBe32(out, crc32(body));
    return out;
}

// The keyword of a tEXt, zTXt or iTXt chunk's data.
std::string_view keywordOf(std::string_view data) {
    // Data without a zero byte is taken whole as the keyword.
    return data.substr(0, data.find('\0'));
}

bool isText(std::string_view type) {
    return type == "tEXt" || type == "zTXt" || type == "iTXt";
}

} // namespace

Status writePngText(const std::filesystem::path& file,
                    const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string path = file.string();
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec)
        return fail(fmt::format("stat {}: {}", path, ec.message()));
    if (size > kMaxPngSize)
        return fail("PNG 文件过大");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return fail(fmt::format("open {}: 无法读取", path));
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!png.starts_with(kSignature))
        return fail("不是 PNG 文件");

    std::string out(kSignature);
    bool ended = false;
    for (std::size_t at = kSignature.size(); !ended;) {
        // `at` never passes the end, so the subtraction cannot wrap. An image without IEND runs
        // out of bytes and fails here.
        if (png.size() - at < 12)
            return fail("PNG 文件结构无效");
        const std::uint32_t length = be32(png, at);
        if (length > png.size() - at - 12)
            return fail("PNG 文件结构无效");
        const std::string_view type = std::string_view(png).substr(at + 4, 4);
        const std::string_view data = std::string_view(png).substr(at + 8, length);
        bool replaced = false;
        if (isText(type))
            for (const auto& [keyword, text] : entries)
                replaced = replaced || keywordOf(data) == keyword;
        // The new chunks go in before IEND itself is copied below. The loop then ends, so bytes
        // after IEND are not carried over.
        if (type == "IEND") {
            // The explicit length of 5 is needed because a string built from the bare literal
            // would stop at its first zero and be empty.
            for (const auto& [keyword, text] : entries)
                // keyword, compression flag and method, empty language and translated keyword
                out += chunk("iTXt", keyword + std::string("\0\0\0\0\0", 5) + text);
            ended = true;
        }
        if (!replaced)
            out += std::string_view(png).substr(at, 12 + length);
        at += 12 + length;
    }

    struct stat st {};
    // The replacement is a new file, so the old permission bits are passed on to it.
    const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    // A rename needs write permission on the folder, not on the file, so without this check a
    // read-only image would be replaced.
    if (::access(path.c_str(), W_OK) != 0)
        return fail(fmt::format("write {}: 文件只读", path));
    return replaceFile(path, out, mode);
}

} // namespace reelvane::library

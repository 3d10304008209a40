/*
 * Assembles a multipart/form-data body in one string. The overload without a boundary draws a
 * random one and passes it to the other, which checks the boundary and the content types before it
 * writes anything. Each part then gets a delimiter, its headers, a blank line and its raw bytes,
 * and a closing delimiter ends the body.
 */
#include "httputil/multipart.h"

#include <openssl/rand.h>

#include <array>
#include <string_view>

namespace reelvane::httputil {

namespace {

// Thirty random bytes become 60 hex digits, which is within the 70 characters validBoundary
// accepts and too many to turn up in a payload by chance.
Result<std::string> randomBoundary() {
    std::array<unsigned char, 30> bytes{};
    if (RAND_bytes(bytes.data(), int(bytes.size())) != 1)
        return fail("生成 multipart 分隔符失败: 随机数不可用");
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 0x0F];
    }
    return out;
}

// Encodes the three characters that could end the quoted string or the header line: a"b becomes
// "a%22b".
std::string quoteName(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 2);
    out += '"';
    for (char c : name) {
        switch (c) {
        case '"':
            out += "%22";
            break;
        case '\r':
            out += "%0D";
            break;
        case '\n':
            out += "%0A";
            break;
        default:
            out += c;
        }
    }
    out += '"';
    return out;
}

// 1 to 70 characters that need no quoting in the Content-Type parameter (RFC 2046 allows a
// few more, which would have to be quoted there).
bool validBoundary(std::string_view b) {
    if (b.empty() || b.size() > 70)
        return false;
    constexpr std::string_view extra = "'+_-.";
    for (char c : b) {
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum && extra.find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

} // namespace

Result<MultipartBody> buildMultipart(const std::vector<FormField>& fields,
                                     const std::vector<FormFile>& files) {
    return buildMultipart(fields, files, TRY(randomBoundary()));
}

Result<MultipartBody> buildMultipart(const std::vector<FormField>& fields,
                                     const std::vector<FormFile>& files, std::string boundary) {
    if (!validBoundary(boundary))
        return fail("无效的 multipart 分隔符");
    // Content types go into the header unquoted and unescaped, so a line break there would start a
    // new header line. The explicit length 3 keeps the NUL in the search set.
    for (const auto& f : files)
        if (f.contentType.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            return fail("无效的文件类型: 含有换行或空字符");

    MultipartBody out;
    std::string& body = out.body;
    // Room for the payloads and their headers up front, so large files are never moved again.
    std::size_t payload = 0;
    // The 128 covers a field's fixed header text and delimiter, 119 bytes with a 70-character
    // boundary; names that need encoding can push the string past the estimate.
    for (const auto& f : fields)
        payload += f.value.size() + f.name.size() + 128;
    for (const auto& f : files)
        payload +=
            f.data.size() + f.fieldName.size() + f.fileName.size() + f.contentType.size() + 192;
    body.reserve(payload + 2 * boundary.size() + 16);
    const std::string delimiter = "--" + boundary;
    bool first = true;
    auto startPart = [&] {
        // The line break before a delimiter belongs to the delimiter, so a payload that itself
        // ends in a line break keeps it.
        body += first ? "" : "\r\n";
        body += delimiter;
        body += "\r\n";
        first = false;
    };
    for (const auto& f : fields) {
        startPart();
        body += "Content-Disposition: form-data; name=" + quoteName(f.name) + "\r\n\r\n";
        body += f.value;
    }
    for (const auto& f : files) {
        startPart();
        body += "Content-Disposition: form-data; name=" + quoteName(f.fieldName) +
                "; filename=" + quoteName(f.fileName) + "\r\n";
        body += "Content-Type: " +
                (f.contentType.empty() ? std::string("application/octet-stream") : f.contentType) +
                "\r\n\r\n";
        body += f.data;
    }
    body += "\r\n" + delimiter + "--\r\n";
    // Built before boundary is moved from on the next line.
    out.contentType = "multipart/form-data; boundary=" + boundary;
    out.boundary = std::move(boundary);
    return out;
}

} // namespace reelvane::httputil

// The multipart/form-data reader under arbitrary input. Besides crashes, hangs and sanitizer
// reports, a finding is any broken promise of the reader: a part's bytes outside the body, or
// parts that do not read back the same once written out again in plain form.
//
// Input: "<Content-Type>\n<body>" when the first line names a multipart type; otherwise the whole
// input is a body with the boundary "xYz". Small limits keep the limit paths in play.

#include "api/multipart/form_data.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using reelvane::api::multipart::Limits;
using reelvane::api::multipart::Part;

constexpr Limits kSmall{.maxBodyBytes = 1 << 16, .maxParts = 16, .maxHeaderBytes = 512};

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

// The parts written back with nothing but the boundary lines, their headers and their bytes.
std::string writeBack(const std::vector<Part>& parts, const std::string& boundary) {
    std::string out;
    for (const auto& p : parts) {
        out += "--" + boundary + "\r\n";
        for (const auto& [name, value] : p.headers)
            out += name + ": " + value + "\r\n";
        out += "\r\n";
        out += p.data;
        out += "\r\n";
    }
    out += "--" + boundary + "--\r\n";
    return out;
}

bool samePart(const Part& a, const Part& b) {
    return a.name == b.name && a.fileName == b.fileName && a.contentType == b.contentType &&
           a.headers == b.headers && a.data == b.data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    std::string boundary = "xYz";
    std::string_view body = input;
    if (input.starts_with("multipart/") || input.starts_with("Multipart/")) {
        const auto eol = input.find('\n');
        if (eol == std::string_view::npos)
            return 0;
        auto found = reelvane::api::multipart::boundaryFromContentType(input.substr(0, eol));
        if (!found)
            return 0;
        boundary = std::move(*found);
        body = input.substr(eol + 1);
    }

    auto parts = reelvane::api::multipart::parseFormData(body, boundary, kSmall);
    if (!parts) {
        check(!parts.error().text.empty());
        return 0;
    }
    check(parts->size() <= kSmall.maxParts);
    for (const auto& p : *parts) {
        check(p.data.data() >= body.data());
        check(p.data.data() + p.data.size() <= body.data() + body.size());
        if (p.fileName && !p.fileName->empty())
            check(reelvane::api::multipart::findFile(*parts, p.name) != nullptr);
    }

    const auto again = writeBack(*parts, boundary);
    auto reread = reelvane::api::multipart::parseFormData(again, boundary);
    check(reread.has_value());
    check(reread->size() == parts->size());
    for (std::size_t i = 0; i < parts->size(); ++i)
        check(samePart((*parts)[i], (*reread)[i]));
    return 0;
}

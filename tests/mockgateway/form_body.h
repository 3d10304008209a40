/*
 * Builds multipart form bodies and the matching Content-Type header for tests, both from one
 * shared boundary, since a server can split the body only at the boundary the header names.
 */
#pragma once

#include <string>
#include <vector>

namespace reelvane::mockgateway::test {

struct Part {
    std::string name;
    std::string data;
    std::string fileName;    // empty: a plain field
    std::string contentType; // empty: none sent
};

inline constexpr const char* kBoundary = "mockBoundary7MA4YWxk";

// A multipart/form-data body with `kBoundary`, written out by hand.
inline std::string formBody(const std::vector<Part>& parts) {
    std::string body;
    for (const auto& p : parts) {
        body += std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" +
                p.name + "\"";
        if (!p.fileName.empty())
            body += "; filename=\"" + p.fileName + "\"";
        body += "\r\n";
        if (!p.contentType.empty())
            body += "Content-Type: " + p.contentType + "\r\n";
        // The empty line ends the part's headers. Data is inserted unescaped, so it must not
        // contain the boundary delimiter.
        body += "\r\n" + p.data + "\r\n";
    }
    return body + "--" + kBoundary + "--\r\n";
}

inline std::string formContentType() {
    return std::string("multipart/form-data; boundary=") + kBoundary;
}

} // namespace reelvane::mockgateway::test

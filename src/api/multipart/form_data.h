#pragma once

#include "support/error.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A strict, bounded reader of multipart/form-data bodies. It works on the body in memory, never
// looks past its end, and reports every malformed or oversized body as an error value.
namespace reelvane::api::multipart {

struct Limits {
    std::size_t maxBodyBytes = std::size_t(32) << 20;
    std::size_t maxParts = 100;
    // The header block of one part, its closing empty line included.
    std::size_t maxHeaderBytes = 16 * 1024;
};

struct Part {
    std::string name;                    // the "name" parameter of Content-Disposition
    std::optional<std::string> fileName; // the "filename" parameter, when given
    std::string contentType;             // the Content-Type header as sent (trimmed), or empty
    std::vector<std::pair<std::string, std::string>> headers; // as received, values trimmed
    std::string_view data; // the part's bytes, a view into the parsed body
};

// The boundary of a "multipart/form-data" Content-Type (quoted or not). Any other media type, a
// missing boundary, or one that breaks the boundary rules (1 to 70 characters of the allowed
// set, not ending in a space) is an error.
Result<std::string> boundaryFromContentType(std::string_view contentType);

// The parts of `body`, in order. Text before the first boundary line (preamble) and after the
// closing one (epilogue) is ignored. Lines are delimited by CRLF only; a boundary is recognised
// only at the start of a line and only when followed by "--" or optional spaces and CRLF, so part
// bytes may hold CR, LF and text that merely starts like the boundary. Every part needs a
// Content-Disposition of type form-data with a name. The returned views point into `body`.
Result<std::vector<Part>> parseFormData(std::string_view body, std::string_view boundary,
                                        const Limits& limits = {});

// The two steps together, for a request's Content-Type and body.
Result<std::vector<Part>> parseRequest(std::string_view contentType, std::string_view body,
                                       const Limits& limits = {});

// The first part named `name` that carries a non-empty file name, or null.
const Part* findFile(const std::vector<Part>& parts, std::string_view name);

} // namespace reelvane::api::multipart

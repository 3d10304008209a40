#pragma once

#include "support/error.h"

#include <string>
#include <string_view>
#include <vector>

namespace reelvane::httputil {

// A plain text part.
struct FormField {
    std::string name;
    std::string value;
};

// A file part; an empty content type is sent as "application/octet-stream". `data` is a view: the
// bytes must outlive the building of the body, which copies them once.
struct FormFile {
    std::string fieldName;
    std::string fileName;
    std::string contentType;
    std::string_view data;
};

struct MultipartBody {
    std::string boundary;
    std::string contentType; // "multipart/form-data; boundary=" + boundary
    std::string body;
};

// A multipart/form-data body with a random boundary: the text fields in the order given, then
// the files. Quotes and line breaks in names are percent-encoded so that no name can add headers
// or parts of its own.
Result<MultipartBody> buildMultipart(const std::vector<FormField>& fields,
                                     const std::vector<FormFile>& files = {});

// The same with a boundary of the caller's choice.
Result<MultipartBody> buildMultipart(const std::vector<FormField>& fields,
                                     const std::vector<FormFile>& files, std::string boundary);

} // namespace reelvane::httputil

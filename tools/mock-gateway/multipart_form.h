#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reelvane::mockgateway {

struct FormPart {
    std::string name;
    std::string fileName;    // empty for a plain field
    std::string contentType; // the part's own Content-Type, if it sent one
    std::string data;
};

// The parts of a multipart/form-data body, or none when the content type is not multipart with
// a boundary or the body does not follow it (no closing delimiter, a part without headers).
std::optional<std::vector<FormPart>> parseMultipart(std::string_view contentType,
                                                    std::string_view body);

// The first part named `name`, if any.
const FormPart* findPart(const std::vector<FormPart>& parts, std::string_view name);

} // namespace reelvane::mockgateway

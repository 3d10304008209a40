#pragma once

#include "model/task.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

// How downloaded files are named: from sanitised parts only, so no outside text picks a folder.
namespace reelvane::queue::handlers {

// The base name of a task's files: the external id (made safe as one file-name component) or the
// first 8 characters of the local id, then "_" and the cleaned start of the prompt when not empty.
std::string generateFileName(const model::Task& task);

// Keeps Han characters, ASCII letters and digits and the whitespace \t \n \f \r and space; then
// spaces become "_", surrounding whitespace is trimmed, and the text is cut to `maxLength`
// characters (code points).
std::string sanitize(std::string_view text, std::size_t maxLength);

// "." + the lower-cased word of the first ".word" that ends the address or precedes its "?", when
// it is one of `allowed`; otherwise `fallback`.
std::string getExtension(std::string_view url, std::initializer_list<std::string_view> allowed,
                         std::string_view fallback);

} // namespace reelvane::queue::handlers

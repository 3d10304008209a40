#pragma once

#include "support/error.h"

#include <cstdint>
#include <string>
#include <string_view>

// Positioned reads and writes on an open file, with the file's path in their error texts.
namespace reelvane::library {

// Exactly `size` bytes at `offset`; fewer (the end of the file) is an error.
Result<std::string> readAt(int fd, std::uint64_t offset, std::size_t size, std::string_view path);
Status writeAt(int fd, std::uint64_t offset, std::string_view bytes, std::string_view path);
Result<std::uint64_t> fileSize(int fd, std::string_view path);

// Big-endian integers as the MP4 and PNG formats store them.
std::uint32_t be32(std::string_view bytes, std::size_t at = 0);
std::uint64_t be64(std::string_view bytes, std::size_t at = 0);
void putBe32(std::string& out, std::uint32_t v);

} // namespace reelvane::library

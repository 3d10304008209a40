#pragma once

#include <string>
#include <utility>
#include <vector>

namespace reelvane::mockgateway::test {

struct Fetched {
    long status = 0;
    std::string body;
    std::string contentType;
    std::string error; // transport failure, else empty
};

// One plain HTTP exchange with libcurl, independent of the program's own client.
Fetched fetch(const std::string& method, const std::string& url,
              const std::vector<std::string>& headers = {}, const std::string& body = {});

} // namespace reelvane::mockgateway::test

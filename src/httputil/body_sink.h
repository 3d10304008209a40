#pragma once

#include "httputil/response_head.h"
#include "support/error.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace reelvane::httputil {

// Where the bytes of a response body go. `write` gets the status of the response they belong to;
// returning false stops the transfer, and `failure` then says why.
class BodySink {
public:
    virtual ~BodySink() = default;
    // Called once with the final answer's head, before its first body byte; false stops the
    // transfer.
    virtual bool begin(const ResponseHead&) { return true; }
    virtual bool write(long status, std::string_view bytes) = 0;

    std::optional<Error> failure;
    // The failure may pass if tried again later (a full disk).
    bool transient = false;
};

// Keeps the body in memory, up to a limit.
class MemorySink final : public BodySink {
public:
    explicit MemorySink(std::size_t limit) : limit_(limit) {}

    bool write(long, std::string_view bytes) override {
        if (bytes.size() > limit_ - body.size()) {
            failure = Error("响应内容超过 " + std::to_string(limit_) + " 字节的上限");
            return false;
        }
        body.append(bytes);
        return true;
    }

    std::string body;

private:
    std::size_t limit_;
};

} // namespace reelvane::httputil

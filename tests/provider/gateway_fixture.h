#pragma once

#include "config/config.h"
#include "config/config_store.h"
#include "httputil/client.h"
#include "provider/gateway_client.h"
#include "testsupport/http_server.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace reelvane::provider::testing {

inline constexpr const char* kMKey = "m-key-5d41402abc4b2a76";
// Holds characters that must be escaped in a query, so the address must encode it.
inline constexpr const char* kZKey = "z-key/7b8b+965ad4bc=a&b";
inline constexpr const char* kZKeyEscaped = "z-key%2F7b8b%2B965ad4bc%3Da%26b";

// Quick retries so failure paths finish at once.
inline ClientOverrides fastClient() {
    using namespace std::chrono_literals;
    return {httputil::WithRetryDelay(1ms), httputil::WithTimeout(5s)};
}

// The built-in settings with both gateways at `baseURL`, then `edit`.
inline std::shared_ptr<config::ConfigStore>
settingsFor(const std::string& baseURL, const std::function<void(config::Config&)>& edit = {}) {
    auto cfg = config::DefaultConfig();
    cfg.MKey = kMKey;
    cfg.ZKey = kZKey;
    cfg.MBaseURL = baseURL;
    cfg.ZBaseURL = baseURL;
    if (edit)
        edit(cfg);
    return std::make_shared<config::ConfigStore>(std::move(cfg));
}

// A loopback gateway answering with `replies` in turn (the last one repeats).
class FakeGateway {
public:
    FakeGateway() : server_([this](const testutil::HttpRequest&) { return next(); }) {}

    void answer(std::vector<testutil::HttpReply> replies) {
        std::lock_guard lock(mu_);
        replies_ = std::move(replies);
        served_ = 0;
    }
    void answer(testutil::HttpReply reply) { answer(std::vector{std::move(reply)}); }

    std::string url() const { return server_.url(); }
    std::vector<testutil::HttpRequest> requests() const { return server_.requests(); }
    testutil::HttpRequest lastRequest() const { return server_.requests().back(); }

private:
    testutil::HttpReply next() {
        std::lock_guard lock(mu_);
        if (replies_.empty())
            return testutil::HttpReply::text(500, "no reply set");
        const auto i = std::min(served_++, replies_.size() - 1);
        return replies_[i];
    }

    std::mutex mu_;
    std::vector<testutil::HttpReply> replies_;
    std::size_t served_ = 0;
    testutil::HttpServer server_;
};

} // namespace reelvane::provider::testing

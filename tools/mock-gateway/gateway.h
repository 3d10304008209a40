#pragma once

#include "mock-gateway/options.h"

#include <memory>
#include <mutex>
#include <string>

namespace reelvane::mockgateway {

struct State;

// The protocols of the mock as one function from a request to its answer, with the jobs,
// uploads and failure switches it keeps between requests. No network of its own: `MockGateway`
// puts it behind a server. Safe to use from several threads.
class Gateway {
public:
    explicit Gateway(Options options = {});
    ~Gateway();
    Gateway(const Gateway&) = delete;
    Gateway& operator=(const Gateway&) = delete;

    // The address the media URLs in answers begin with, "http://127.0.0.1:<port>".
    void setBaseUrl(std::string baseUrl);

    testutil::HttpReply handle(const testutil::HttpRequest& request);

    // Replaces the failure switches of one channel; a count of server errors starts afresh.
    void setFailures(Channel channel, Failures failures);
    Failures failures(Channel channel) const;
    void clearFailures();

    void setFinish(int afterPolls, std::chrono::milliseconds afterTime);

private:
    mutable std::mutex mutex_;
    std::unique_ptr<State> state_;
};

} // namespace reelvane::mockgateway

/*
 * Joins the gateway's logic and an HTTP server in one object for tests. Requests reach the gateway
 * through the server's handler, the setters act on the gateway, and the addresses and recorded
 * requests come from the server.
 */
#include "mock-gateway/mock_gateway.h"

#include "mock-gateway/gateway.h"

#include <algorithm>
#include <atomic>
#include <exception>

namespace reelvane::mockgateway {

struct MockGateway::Impl {
    explicit Impl(Options options)
        : gateway(std::move(options)),
          server([this](const testutil::HttpRequest& r) { return gateway.handle(r); }) {
        // The address holds the port, which is known only once the server exists.
        gateway.setBaseUrl(server.url());
    }

    // Declared before the server, so it is built first and destroyed last: the server's handler
    // calls into it.
    Gateway gateway;
    testutil::HttpServer server;
    std::atomic<std::size_t> skipped{0}; // requests before the last clearRequests
};

Result<std::unique_ptr<MockGateway>> MockGateway::start(Options options) {
    // Exceptions from the constructors become an error value here.
    try {
        return std::unique_ptr<MockGateway>(
            new MockGateway(std::make_unique<Impl>(std::move(options))));
    } catch (const std::exception& e) {
        return fail(std::string("mock gateway: cannot listen: ") + e.what());
    }
}

MockGateway::MockGateway(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
MockGateway::~MockGateway() = default;

std::uint16_t MockGateway::port() const {
    return impl_->server.port();
}
std::string MockGateway::baseUrl() const {
    return impl_->server.url();
}
std::string MockGateway::mBaseUrl() const {
    return impl_->server.url("/m");
}
std::string MockGateway::zBaseUrl() const {
    return impl_->server.url("/z");
}
std::string MockGateway::imageHostUrl() const {
    return impl_->server.url("/imagehost/upload");
}

void MockGateway::setFailures(Channel channel, Failures failures) {
    impl_->gateway.setFailures(channel, std::move(failures));
}

void MockGateway::clearFailures() {
    impl_->gateway.clearFailures();
}

void MockGateway::setFinish(int afterPolls, std::chrono::milliseconds afterTime) {
    impl_->gateway.setFinish(afterPolls, afterTime);
}

std::vector<testutil::HttpRequest> MockGateway::requests() const {
    auto all = impl_->server.requests();
    // The server's record is never shortened; only `skipped` moves. With five requests recorded
    // and three skipped, the last two remain.
    all.erase(all.begin(),
              all.begin() + std::ptrdiff_t(std::min(impl_->skipped.load(), all.size())));
    return all;
}

std::vector<testutil::HttpRequest> MockGateway::requests(Channel channel) const {
    auto all = requests();
    // Targets of no channel are dropped too, as an empty optional differs from any channel.
    std::erase_if(all, [&](const auto& r) { return channelOf(r.target) != channel; });
    return all;
}

void MockGateway::clearRequests() {
    impl_->skipped = impl_->server.requestCount();
}

void MockGateway::stop() {
    impl_->server.stop();
}

} // namespace reelvane::mockgateway

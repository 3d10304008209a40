#pragma once

#include "mock-gateway/options.h"
#include "support/error.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace reelvane::mockgateway {

// A local stand-in for the M- and Z-channel gateways, the media host and the image host, all on
// one loopback port, for tests and for trying the program without gateway keys:
//
//   M channel     POST /m/v1/videos/generations, GET /m/v1/tasks/<id>
//   Z video       POST /z/v1/videos, GET /z/v1/videos/<id>
//   Z image       POST /z/v1beta/models/<model>:generateContent?key=<key>
//   media         GET /media/video/<name>, /media/thumb/<name>, /media/large/<name>[?bytes=N],
//                 /media/upload/<name>
//   image host    POST /imagehost/upload
//
// Every request is recorded as received.
class MockGateway {
public:
    // Serves at once, on 127.0.0.1 at a free port.
    static Result<std::unique_ptr<MockGateway>> start(Options options = {});
    ~MockGateway();
    MockGateway(const MockGateway&) = delete;
    MockGateway& operator=(const MockGateway&) = delete;

    std::uint16_t port() const;
    std::string baseUrl() const;      // "http://127.0.0.1:<port>"
    std::string mBaseUrl() const;     // for `m_base_url`
    std::string zBaseUrl() const;     // for `z_base_url`
    std::string imageHostUrl() const; // for `image_hosting.url`

    // Replaces the failure switches of one channel.
    void setFailures(Channel channel, Failures failures);
    void clearFailures();
    void setFinish(int afterPolls, std::chrono::milliseconds afterTime = {});

    // Every request since the start (or the last `clearRequests`), in order of arrival.
    std::vector<testutil::HttpRequest> requests() const;
    std::vector<testutil::HttpRequest> requests(Channel channel) const;
    void clearRequests();

    // Closes every connection and stops serving; the destructor does it too.
    void stop();

private:
    struct Impl;
    explicit MockGateway(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace reelvane::mockgateway

#pragma once

#include "api/router.h"
#include "api/server.h"
#include "testsupport/http_client.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace reelvane::apitest {

// Sends the process log to a file of its own while it lives.
class LogFile {
public:
    LogFile();
    ~LogFile();
    // Lines from "level=" on (the time stamp cut off).
    std::vector<std::string> lines() const;
    bool contains(const std::string& line) const;

private:
    testutil::TempDir dir_;
};

// Polls `condition` until it holds or `limit` passes.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(10));

// A router whose every route answers {"route":name,"id":...,"key":...}, served on a free port, with
// a video and an image folder in a temporary folder and the request log collected.
class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // (Re)starts the server; `edit` may replace handlers before the router is built.
    void startServer(const std::function<void(api::RouteHandlers&)>& edit = {},
                     api::ServerOptions options = {}, std::vector<std::string> allowedOrigins = {});

    std::uint16_t port() const { return server_->port(); }
    std::string url(const std::string& target) const;
    Reply call(const std::string& method, const std::string& target,
               const std::vector<std::string>& headers = {}, const std::string& body = {});
    std::vector<std::string> accessLines() const;

    std::unique_ptr<testutil::TempDir> dir_;
    std::unique_ptr<api::HttpServer> server_;

private:
    mutable std::mutex logMu_;
    std::vector<std::string> access_;
};

} // namespace reelvane::apitest

#pragma once

#include "config/config.h"
#include "mock-gateway/mock_gateway.h"
#include "testsupport/child_process.h"
#include "testsupport/http_client.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace reelvane::testutil {

// reelvane-server copied into an empty folder, with settings pointing at an in-process mock
// gateway and image host, reached over real HTTP on its own port.
class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes config.yaml (the mock's addresses and keys, a free port; `edit` may change more),
    // starts the program and waits until its API answers.
    void startProgram(const std::function<void(config::Config&)>& edit = {});
    // Sends SIGTERM and gives the exit code (none when it did not end within `limit`).
    std::optional<int> stopProgram(std::chrono::milliseconds limit = std::chrono::seconds(20));

    apitest::Reply call(const std::string& method, const std::string& target,
                        const std::vector<std::string>& headers = {},
                        const std::string& body = {}) const;
    // A call with the access key header.
    apitest::Reply api(const std::string& method, const std::string& target,
                       const std::string& body = {}, const std::string& key = "key-1") const;

    std::string logText() const;
    std::filesystem::path folder() const { return dir_->path(); }

    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<mockgateway::MockGateway> mock_;
    std::unique_ptr<ChildProcess> proc_;
    std::uint16_t port_ = 0;
    int programStdout_ = -1; // when set before startProgram: the program's standard output
};

} // namespace reelvane::testutil

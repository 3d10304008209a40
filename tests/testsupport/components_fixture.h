#pragma once

#include "app/components.h"
#include "config/config.h"
#include "mock-gateway/mock_gateway.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>

namespace reelvane::testutil {

// The components wired as the program wires them, in a fresh program folder (with its log),
// against a local mock gateway.
class ComponentsFixture : public ::testing::Test {
protected:
    void SetUp() override;
    // Closes the bus, stops the queue if it runs, and closes the log.
    void TearDown() override;

    // Default settings pointed at the mock gateway and at folders inside the program folder.
    config::Config mockSettings() const;
    // Writes `cfg` out, creates its folders and the database, and builds every component; the
    // queue is not started.
    void buildProgram(const config::Config& cfg, const app::ComponentOptions& options = {});
    // The settings currently in use.
    config::Config settings() const;

    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<mockgateway::MockGateway> mock_;
    app::Components c_;
};

} // namespace reelvane::testutil

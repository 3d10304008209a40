#pragma once

#include "app/components.h"
#include "config/config.h"
#include "eventbus/inbox.h"
#include "mock-gateway/mock_gateway.h"
#include "model/task.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace reelvane::testutil {

// The background components wired as the program wires them, in a fresh program folder, against
// a local mock gateway. The queue runs with its production timing.
class FlowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds and starts everything; `edit` may change the settings first.
    void startProgram(const std::function<void(config::Config&)>& edit = {},
                      const app::ComponentOptions& options = {});

    model::Task readTask(const std::string& id);
    // Waits until `check` holds for the stored task (or the limit passes) and gives the last read.
    model::Task waitForTask(const std::string& id,
                            const std::function<bool(const model::Task&)>& check,
                            std::chrono::seconds limit);
    // Every message taken from the bus so far.
    std::vector<std::string> drainMessages();

    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<mockgateway::MockGateway> mock_;
    app::Components c_;
    std::shared_ptr<eventbus::Inbox> inbox_;
    std::vector<std::string> messages_;
};

} // namespace reelvane::testutil

#pragma once

#include "eventbus/inbox.h"
#include "model/task.h"
#include "testsupport/components_fixture.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace reelvane::testutil {

// The background components wired as the program wires them, in a fresh program folder, against
// a local mock gateway. The queue runs with its production timing.
class FlowFixture : public ComponentsFixture {
protected:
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

    std::shared_ptr<eventbus::Inbox> inbox_;
    std::vector<std::string> messages_;
};

} // namespace reelvane::testutil

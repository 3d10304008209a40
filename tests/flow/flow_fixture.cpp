/*
 * Starts the wired components on mock settings, keeps a subscription to the event bus, and lets
 * tests poll the stored tasks. startProgram must run first, since the other methods use the
 * components and the inbox it fills in. Bus messages gather in one list that drainMessages extends
 * on each call, so a later call returns the earlier messages too.
 */
#include "flow/flow_fixture.h"

#include "eventbus/channel_bus.h"
#include "queue/memory_queue.h"
#include "repository/task_repository.h"

#include <thread>

namespace reelvane::testutil {

void FlowFixture::startProgram(const std::function<void(config::Config&)>& edit,
                               const app::ComponentOptions& options) {
    config::Config cfg = mockSettings();
    cfg.PollIntervalSec = 0;
    if (edit)
        edit(cfg);
    buildProgram(cfg, options);
    if (!c_.eventBus)
        return;
    // Subscribed before the queue starts, so messages published by the first jobs are not missed.
    inbox_ = c_.eventBus->Subscribe();
    c_.memQueue->Start(5);
}

model::Task FlowFixture::readTask(const std::string& id) {
    auto task = c_.taskRepo->GetByID(id);
    EXPECT_TRUE(task) << id;
    // A missing task is reported as a failure, but the test goes on with a default task.
    return task ? *task : model::Task{};
}

model::Task FlowFixture::waitForTask(const std::string& id,
                                     const std::function<bool(const model::Task&)>& check,
                                     std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    model::Task task = readTask(id);
    // The limit is checked between reads, and passing it reports nothing: callers must assert on
    // the returned task.
    while (!check(task) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        task = readTask(id);
    }
    return task;
}

std::vector<std::string> FlowFixture::drainMessages() {
    while (auto m = inbox_->tryReceive())
        messages_.push_back(**m);
    return messages_;
}

} // namespace reelvane::testutil

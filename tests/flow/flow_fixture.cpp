#include "flow/flow_fixture.h"

#include "config/config_store.h"
#include "config/paths.h"
#include "database/init_sqlite.h"
#include "eventbus/channel_bus.h"
#include "repository/task_repository.h"
#include "support/logger.h"

#include <thread>

namespace reelvane::testutil {

void FlowFixture::SetUp() {
    dir_ = std::make_unique<TempDir>();
    config::setExeDir(dir_->str());
    log::init(config::LogPath());
    auto mock = mockgateway::MockGateway::start();
    ASSERT_TRUE(mock) << mock.error().text;
    mock_ = std::move(*mock);
}

void FlowFixture::TearDown() {
    if (c_.eventBus)
        c_.eventBus->Close();
    if (c_.memQueue)
        c_.memQueue->Stop();
    c_ = {};
    mock_.reset();
    log::close();
}

void FlowFixture::startProgram(const std::function<void(config::Config&)>& edit,
                               const app::ComponentOptions& options) {
    config::Config cfg = config::DefaultConfig();
    cfg.MKey = "mock-m-key";
    cfg.ZKey = "mock-z-key";
    cfg.MBaseURL = mock_->mBaseUrl();
    cfg.ZBaseURL = mock_->zBaseUrl();
    cfg.PollIntervalSec = 0;
    cfg.VideoDir = (*dir_ / "data/videos").string();
    cfg.ThumbDir = (*dir_ / "data/thumbnails").string();
    cfg.ImageDir = (*dir_ / "data/images").string();
    if (edit)
        edit(cfg);
    ASSERT_TRUE(cfg.Save());
    ASSERT_TRUE(cfg.EnsureDirectories());

    auto db = database::InitSQLite();
    ASSERT_TRUE(db) << db.error().text;
    c_ = app::buildComponents(std::make_shared<config::ConfigStore>(cfg), *db, options);
    inbox_ = c_.eventBus->Subscribe();
    c_.memQueue->Start(5);
}

model::Task FlowFixture::readTask(const std::string& id) {
    auto task = c_.taskRepo->GetByID(id);
    EXPECT_TRUE(task) << id;
    return task ? *task : model::Task{};
}

model::Task FlowFixture::waitForTask(const std::string& id,
                                     const std::function<bool(const model::Task&)>& check,
                                     std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    model::Task task = readTask(id);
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

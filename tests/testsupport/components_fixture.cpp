/*
 * Builds the program's components in a temporary folder against a local mock gateway and takes
 * them down again after each test. SetUp prepares the folder, log and gateway; a test then passes
 * mockSettings, changed as it likes, to buildProgram, which fills the shared component set.
 * mockSettings needs the running gateway for its URLs.
 */
#include "testsupport/components_fixture.h"

#include "config/config_store.h"
#include "config/paths.h"
#include "database/init_sqlite.h"
#include "eventbus/channel_bus.h"
#include "queue/memory_queue.h"
#include "service/queue_sender.h"
#include "support/logger.h"

namespace reelvane::testutil {

void ComponentsFixture::SetUp() {
    dir_ = std::make_unique<TempDir>();
    config::setExeDir(dir_->str());
    log::init(config::LogPath());
    auto mock = mockgateway::MockGateway::start();
    ASSERT_TRUE(mock) << mock.error().text;
    mock_ = std::move(*mock);
}

void ComponentsFixture::TearDown() {
    // The members are null when a test never reached the end of buildProgram, hence the checks.
    if (c_.queueSender)
        c_.queueSender->Stop();
    if (c_.eventBus)
        c_.eventBus->Close();
    if (c_.memQueue)
        c_.memQueue->Stop();
    // The components go before the gateway they talk to, and the log closes last so that their
    // shutdown can still write to it.
    c_ = {};
    mock_.reset();
    log::close();
}

config::Config ComponentsFixture::mockSettings() const {
    config::Config cfg = config::DefaultConfig();
    cfg.MKey = "mock-m-key";
    cfg.ZKey = "mock-z-key";
    cfg.MBaseURL = mock_->mBaseUrl();
    cfg.ZBaseURL = mock_->zBaseUrl();
    cfg.VideoDir = (*dir_ / "data/videos").string();
    cfg.ThumbDir = (*dir_ / "data/thumbnails").string();
    cfg.ImageDir = (*dir_ / "data/images").string();
    return cfg;
}

void ComponentsFixture::buildProgram(const config::Config& cfg,
                                     const app::ComponentOptions& options) {
    // A failed ASSERT returns from this method only; the calling test goes on with empty
    // components.
    ASSERT_TRUE(cfg.Save());
    ASSERT_TRUE(cfg.EnsureDirectories());
    auto db = database::InitSQLite();
    ASSERT_TRUE(db) << db.error().text;
    c_ = app::buildComponents(std::make_shared<config::ConfigStore>(cfg), *db, options);
}

config::Config ComponentsFixture::settings() const {
    return *c_.settings->snapshot();
}

} // namespace reelvane::testutil

#include "handler_fixture.h"

#include "config/config_store.h"
#include "config/paths.h"
#include "database/init_sqlite.h"
#include "eventbus/channel_bus.h"
#include "queue/memory_queue.h"
#include "support/logger.h"

#include <boost/json.hpp>

namespace reelvane::testutil {

api::Request makeRequest(std::string body, std::string apiKey,
                         std::map<std::string, std::string, std::less<>> params,
                         std::string query) {
    api::Request r;
    r.body = std::move(body);
    r.apiKey = std::move(apiKey);
    r.params = std::move(params);
    r.query = std::move(query);
    return r;
}

boost::json::value bodyJson(const api::Response& r) {
    boost::system::error_code ec;
    auto v = boost::json::parse(r.body, ec);
    EXPECT_FALSE(ec) << r.body;
    return v;
}

void HandlerFixture::SetUp() {
    dir_ = std::make_unique<TempDir>();
    config::setExeDir(dir_->str());
    log::init(config::LogPath());
    auto mock = mockgateway::MockGateway::start();
    ASSERT_TRUE(mock) << mock.error().text;
    mock_ = std::move(*mock);
}

void HandlerFixture::TearDown() {
    if (c_.eventBus)
        c_.eventBus->Close();
    if (c_.memQueue)
        c_.memQueue->Stop();
    c_ = {};
    mock_.reset();
    log::close();
}

void HandlerFixture::startProgram(const std::function<void(config::Config&)>& edit) {
    config::Config cfg = config::DefaultConfig();
    cfg.MKey = "mock-m-key";
    cfg.ZKey = "mock-z-key";
    cfg.MBaseURL = mock_->mBaseUrl();
    cfg.ZBaseURL = mock_->zBaseUrl();
    cfg.VideoDir = (*dir_ / "data/videos").string();
    cfg.ThumbDir = (*dir_ / "data/thumbnails").string();
    cfg.ImageDir = (*dir_ / "data/images").string();
    if (edit)
        edit(cfg);
    ASSERT_TRUE(cfg.Save());
    ASSERT_TRUE(cfg.EnsureDirectories());

    auto db = database::InitSQLite();
    ASSERT_TRUE(db) << db.error().text;
    c_ = app::buildComponents(std::make_shared<config::ConfigStore>(cfg), *db);
}

config::Config HandlerFixture::settings() const {
    return *c_.settings->snapshot();
}

} // namespace reelvane::testutil

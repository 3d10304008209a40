#include "app/application.h"

#include "app/fatal_error.h"
#include "config/config.h"
#include "config/config_store.h"
#include "config/paths.h"
#include "database/init_sqlite.h"
#include "support/logger.h"

#include <fmt/format.h>

namespace reelvane::app {

Application::Application() = default;
Application::~Application() = default;

void Application::Start() {
    log::init(config::LogPath());
    log::info("启动 Reelvane");
    log::info("程序目录", {{"path", config::GetExeDir()}});

    auto loaded = config::Load();
    if (!loaded)
        fatalError("配置错误",
                   fmt::format("加载配置失败: {}\n\n请检查 config.yaml 文件格式是否正确。",
                               loaded.error().text));
    if (auto st = loaded->EnsureDirectories(); !st)
        log::warn("创建目录失败", {{"error", st.error()}});
    settings_ = std::make_shared<config::ConfigStore>(std::move(*loaded));

    log::info("初始化数据库", {{"path", config::DatabasePath()}});
    auto db = database::InitSQLite();
    if (!db)
        fatalError("数据库错误", fmt::format("初始化数据库失败: {}\n\n数据库路径: {}",
                                             db.error().text, config::DatabasePath()));
    db_ = std::move(*db);
}

void Application::Shutdown() {
    log::close();
}

} // namespace reelvane::app

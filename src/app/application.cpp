#include "app/application.h"

#include "api/server.h"
#include "app/fatal_error.h"
#include "app/process_setup.h"
#include "app/recovery.h"
#include "config/config.h"
#include "config/config_store.h"
#include "config/paths.h"
#include "database/init_sqlite.h"
#include "eventbus/channel_bus.h"
#include "service/queue_sender.h"
#include "support/logger.h"

#include <fmt/format.h>

namespace reelvane::app {

namespace {
constexpr int kWorkers = 5;
// The stand-in gateway finishes a job at its first poll: a demo task is done within seconds.
constexpr std::chrono::milliseconds kDemoFirstPoll{2'000};
} // namespace

Application::Application() = default;
Application::~Application() = default;

void Application::Start(const StartOptions& options) {
    prepareProcess();
    if (auto st = log::init(config::LogPath()); !st)
        fatalError("日志错误", st.error().text);
    log::info("启动 Reelvane");
    log::info("程序目录", {{"path", config::GetExeDir()},
                           {"source", config::describe(config::programFolderSource())}});

    auto loaded = config::Load();
    if (!loaded)
        fatalError("配置错误",
                   fmt::format("加载配置失败: {}\n\n请检查 config.yaml 文件格式是否正确。",
                               loaded.error().text));
    if (auto st = loaded->EnsureDirectories(); !st)
        log::warn("创建目录失败", {{"error", st.error()}});
    config::ConfigStore::Override runOverride;
    if (options.demoGateway) {
        auto gateway = options.demoGateway();
        if (!gateway)
            fatalError("演示模式错误",
                       fmt::format("启动内置模拟网关失败: {}", gateway.error().text));
        demoGateway_ = gateway->running;
        runOverride = demoOverride(*gateway);
        log::info("演示模式：M、Z 渠道和图床使用内置模拟网关，不写入 config.yaml",
                  {{"address", gateway->baseUrl}});
    }
    auto settings =
        std::make_shared<config::ConfigStore>(std::move(*loaded), std::move(runOverride));

    log::info("初始化数据库", {{"path", config::DatabasePath()}});
    auto db = database::InitSQLite();
    if (!db)
        fatalError("数据库错误", fmt::format("初始化数据库失败: {}\n\n数据库路径: {}",
                                             db.error().text, config::DatabasePath()));

    ComponentOptions componentOptions;
    if (demoGateway_)
        componentOptions.firstPoll = kDemoFirstPoll;
    components_ = buildComponents(std::move(settings), std::move(*db), componentOptions);
    components_.memQueue->Start(kWorkers);
    recovery_ = std::jthread(
        [taskRepo = components_.taskRepo, memQueue = components_.memQueue, startedAt = nowUtc()] {
            failInterruptedSubmissions(*taskRepo, startedAt);
            recoverPendingTasks(*taskRepo, *memQueue);
        });
    // Tasks still queued from an earlier run are sent in their order; one that run cut off
    // while sending is still "pending", and the recovery above fails it.
    if (auto st = components_.queueSender->Start(); !st)
        log::error("启动队列发送失败", {{"error", st.error()}});
    reconciler_ = std::make_unique<Reconciler>(components_.taskRepo, components_.memQueue,
                                               components_.settings);
    reconciler_->Start();

    api_ = buildLocalApi(components_);
    server_ = newLocalServer(components_, api_.router);
    // A port that cannot be bound is logged by the server; the program goes on without the API.
    serverListening_ = server_->Start().has_value();
    if (serverListening_)
        components_.webhooks->setOwnPort(server_->port());
}

void Application::Shutdown(const std::function<void()>& afterBusClosed) {
    if (server_)
        server_->Stop();
    if (components_.queueSender)
        components_.queueSender->Stop();
    if (components_.eventBus)
        components_.eventBus->Close();
    if (afterBusClosed)
        afterBusClosed();
    if (components_.webhooks)
        components_.webhooks->stop();
    if (recovery_.joinable())
        recovery_.join();
    if (reconciler_)
        reconciler_->Stop();
    if (components_.memQueue)
        components_.memQueue->Stop();
    // The workers may still have been fetching from it.
    demoGateway_.reset();
    log::close();
}

} // namespace reelvane::app

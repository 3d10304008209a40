/*
 * Wires the program's long-lived objects together and hands them back in one Components value.
 * Settings, database, event bus and queue come first, then providers, repositories and the
 * services built on them, because each constructor call takes pointers made earlier. Callbacks
 * that look back at a component hold it weakly and cope with its absence. The queue's handlers are
 * registered before the function returns, so the caller can start the workers right away.
 */
#include "app/components.h"

#include "config/config_store.h"
#include "database/sqlite.h"
#include "eventbus/channel_bus.h"
#include "notify/batch_tracker.h"
#include "provider/geminiimg/geminiimg.h"
#include "provider/registry.h"
#include "provider/sora2/sora2.h"
#include "provider/sora2z/sora2z.h"
#include "provider/veo3m/veo3m.h"
#include "queue/handlers/download_handler.h"
#include "queue/handlers/poll_handler.h"
#include "repository/model_repository.h"
#include "repository/provider_repository.h"
#include "repository/queue_pause_repository.h"
#include "repository/task_repository.h"
#include "service/queue_control.h"
#include "service/queue_sender.h"
#include "service/task_control.h"
#include "service/task_service.h"
#include "webhook/feed.h"

namespace reelvane::app {

namespace {
constexpr std::size_t kQueueCapacity = 1000;
}

Components buildComponents(std::shared_ptr<config::ConfigStore> settings,
                           std::shared_ptr<database::Database> db,
                           const ComponentOptions& options) {
    Components c;
    c.settings = std::move(settings);
    c.db = std::move(db);

    c.eventBus = eventbus::NewChannelBus();
    c.memQueue = queue::NewMemoryQueue(kQueueCapacity, options.queue);
    c.registry = provider::NewRegistry();
    // One limiter for every provider, so two providers on one gateway share its cap.
    c.gatewayLimiter =
        std::make_shared<httputil::HostLimiter>([settings = std::weak_ptr(c.settings)] {
            // Reads a fresh snapshot on each call, so a changed GatewayConcurrency is picked up
            // without rebuilding the limiter. Once the settings are gone, the cap falls back to 1.
            const auto store = settings.lock();
            return store ? store->snapshot()->GatewayConcurrency : 1;
        });
    provider::ClientOverrides gatewayClient{httputil::WithHostLimiter(c.gatewayLimiter)};
    // The caller's overrides go after the limiter in the list, and every provider below receives
    // the same combined list.
    gatewayClient.insert(gatewayClient.end(), options.gatewayClient.begin(),
                         options.gatewayClient.end());
    c.registry->Register(provider::sora2::NewSora2Provider(c.settings, gatewayClient));
    c.registry->Register(provider::sora2z::NewSora2ZProvider(c.settings, gatewayClient));
    c.registry->Register(provider::veo3m::NewVeo3MProvider(c.settings, gatewayClient));
    c.registry->Register(provider::geminiimg::NewGeminiImgProvider(c.settings, gatewayClient));

    c.taskRepo = repository::NewTaskRepository(c.db);
    c.providerRepo = repository::NewProviderRepository(c.db);
    c.modelRepo = repository::NewModelRepository(c.db);
    // The same firstPoll goes to the task service, the task control and the queue sender, so a
    // shorter first poll, as in a demo run, holds whichever of them starts a task.
    c.taskService = service::NewTaskService(c.taskRepo, c.providerRepo, c.modelRepo, c.registry,
                                            c.memQueue, options.firstPoll, c.settings, c.eventBus);
    c.taskControl =
        service::NewTaskControl(c.taskRepo, c.registry, c.memQueue, c.eventBus, options.firstPoll);
    c.queuePauses = std::make_shared<repository::QueuePauseRepository>(c.db);
    // Gets the very limiter the providers use, so both work from one count per gateway. It must
    // exist before the queue control, which takes it as an argument.
    c.queueSender = service::NewQueueSender(
        c.taskRepo, c.queuePauses, c.registry, c.memQueue, c.eventBus, c.settings, c.gatewayLimiter,
        {.firstPoll = options.firstPoll, .stopGrace = options.sendGrace});
    c.queueControl = std::make_shared<service::QueueControl>(
        c.taskRepo, c.providerRepo, c.modelRepo, c.registry, c.queueSender, c.eventBus, c.settings);
    c.pollHandler =
        queue::handlers::NewPollHandler(c.taskRepo, c.registry, c.eventBus, c.memQueue, c.settings);
    c.downloadHandler = queue::handlers::NewDownloadHandler(
        c.taskRepo, c.eventBus, c.settings, c.registry, options.download, c.memQueue);
    c.batchTracker = notify::NewBatchTracker(
        c.eventBus,
        [repo = std::weak_ptr(c.taskRepo)](const std::string& id) -> std::optional<std::string> {
            // Looks the status up at the time of the call; a missing repository and a failed
            // lookup both give no status.
            if (const auto tasks = repo.lock())
                if (auto task = tasks->GetByID(id))
                    return task->Status;
            return std::nullopt;
        });

    c.webhooks = webhook::NewDispatcher(c.settings, options.webhooks);
    c.webhookFeed = std::make_shared<webhook::Feed>(
        c.eventBus, c.webhooks,
        [repo = std::weak_ptr(c.taskRepo)](const std::string& id) -> std::optional<webhook::Event> {
            const auto tasks = repo.lock();
            // A repository that is gone is turned into an error result, so one check below covers
            // it and a failed lookup alike.
            auto task = tasks ? tasks->GetByID(id) : fail("");
            if (!task)
                return std::nullopt;
            // Provider and Model may be null on a task, and the error and local path may be unset;
            // each becomes an empty string in the event.
            return webhook::Event{.prompt = task->Prompt,
                                  .provider = task->Provider ? task->Provider->Name : "",
                                  .model = task->Model ? task->Model->Name : "",
                                  .error = task->ErrorMessage.value_or(""),
                                  .localFile = task->LocalVideoPath.value_or("")};
        });

    // The handlers hold the queue, so the queue holds them only weakly: no ownership cycle.
    c.memQueue->RegisterHandler(queue::TaskTypePoll, [h = std::weak_ptr(c.pollHandler)](
                                                         std::stop_token t, std::string_view p) {
        // The lock keeps the handler alive for the whole job, even if its other owners let go
        // meanwhile. If it is already gone, the job ends with a default Status and does no work.
        const auto handler = h.lock();
        return handler ? handler->ProcessTask(t, p) : Status{};
    });
    c.memQueue->RegisterHandler(
        queue::TaskTypeDownload,
        [h = std::weak_ptr(c.downloadHandler)](std::stop_token t, std::string_view p) {
            const auto handler = h.lock();
            return handler ? handler->ProcessTask(t, p) : Status{};
        });
    // The callbacks above captured weak pointers to the objects, not references to `c`, so they
    // stay valid after `c` is returned.
    return c;
}

} // namespace reelvane::app

/*
 * Turns the running components into the handlers, routes and server of the local HTTP API.
 * buildLocalApi creates the handler objects in an order set by what they need from each other,
 * passes the filled LocalApi to bindRoutes and gives the resulting route table to the router;
 * newLocalServer then wraps a router in a server. Handlers for webhooks, task control and the
 * queue are made only when their components are there, and bindRoutes leaves the routes of a null
 * handler unset. Route functions share ownership of their handlers, so they stay usable after the
 * LocalApi they were bound from is gone.
 */
#include "app/local_api.h"

#include "api/handler/cost_handler.h"
#include "api/handler/image_handler.h"
#include "api/handler/library_handler.h"
#include "api/handler/queue_handler.h"
#include "api/handler/settings_handler.h"
#include "api/handler/stats_handler.h"
#include "api/handler/task_control_handler.h"
#include "api/handler/task_handler.h"
#include "api/handler/webhook_handler.h"
#include "api/handler/ws_handler.h"
#include "api/router.h"
#include "api/server.h"
#include "config/config_store.h"
#include "config/file_ops.h"
#include "service/queue_sender.h"
#include "webhook/dispatcher.h"

#include <functional>

namespace reelvane::app {

namespace {

constexpr mode_t kImageFolderMode = 0755;

// A route function calling `method` on a handler object that it keeps alive.
template <class H, class Method> api::Handler route(std::shared_ptr<H> handler, Method method) {
    // The handler is dereferenced on each call without a test, so it must not be null when bound;
    // bindRoutes therefore checks the optional ones first.
    return [handler = std::move(handler), method](api::Request& req) {
        return std::invoke(method, *handler, req);
    };
}

} // namespace

api::RouteHandlers bindRoutes(const LocalApi& api) {
    using api::handler::ImageHandler;
    using api::handler::SettingsHandler;
    using api::handler::StatsHandler;
    using api::handler::TaskHandler;
    api::RouteHandlers h;
    // Bound without a null test, as are the stats, settings and image handlers below, so these
    // four must be set before the call.
    const auto& tasks = api.taskHandler;
    h.submit = route(tasks, &TaskHandler::Submit);
    h.submitBatch = route(tasks, &TaskHandler::SubmitBatch);
    h.listTasks = route(tasks, &TaskHandler::List);
    h.deleteAllTasks = route(tasks, &TaskHandler::DeleteAll);
    h.getTask = route(tasks, &TaskHandler::Get);
    h.deleteTask = route(tasks, &TaskHandler::Delete);
    h.triggerPoll = route(tasks, &TaskHandler::TriggerPoll);
    h.triggerDownload = route(tasks, &TaskHandler::TriggerDownload);
    h.listProviders = route(tasks, &TaskHandler::ListProviders);
    h.getProvidersConfig = route(tasks, &TaskHandler::GetProvidersConfig);
    h.exportTasks = route(tasks, &TaskHandler::Export);
    h.estimates = route(tasks, &TaskHandler::Estimates);
    h.stats = route(api.statsHandler, &StatsHandler::Get);
    const auto& settings = api.settingsHandler;
    h.getSettings = route(settings, &SettingsHandler::Get);
    h.saveSettings = route(settings, &SettingsHandler::Save);
    h.isConfigured = route(settings, &SettingsHandler::IsConfigured);
    h.getDefaults = route(settings, &SettingsHandler::GetDefaults);
    h.openFolder = route(settings, &SettingsHandler::OpenFolder);
    h.uploadImage = route(api.imageHandler, &ImageHandler::Upload);
    h.rehostImage = route(api.imageHandler, &ImageHandler::Rehost);
    // Assigned as the object itself, not wrapped by route like the others.
    h.webSocket = api.wsHandler;
    if (api.webhookHandler) {
        using api::handler::WebhookHandler;
        h.testWebhook = route(api.webhookHandler, &WebhookHandler::Test);
        h.webhookResults = route(api.webhookHandler, &WebhookHandler::Results);
    }
    if (api.taskControlHandler) {
        using api::handler::TaskControlHandler;
        h.cancelTask = route(api.taskControlHandler, &TaskControlHandler::Cancel);
        h.retryTask = route(api.taskControlHandler, &TaskControlHandler::Retry);
    }
    // One test covers the whole group, since buildLocalApi makes this handler only when both the
    // queue control and the queue sender exist.
    if (api.queueHandler) {
        using api::handler::QueueHandler;
        const auto& queue = api.queueHandler;
        h.queueTasks = route(queue, &QueueHandler::Queue);
        h.queueState = route(queue, &QueueHandler::State);
        h.pauseQueue = route(queue, &QueueHandler::Pause);
        h.resumeQueue = route(queue, &QueueHandler::Resume);
        h.moveTask = route(queue, &QueueHandler::Move);
        h.editTask = route(queue, &QueueHandler::Edit);
        h.retryFailed = route(queue, &QueueHandler::RetryFailed);
    }
    if (api.libraryHandler) {
        using api::handler::LibraryHandler;
        h.patchTask = route(api.libraryHandler, &LibraryHandler::PatchTask);
        h.listTags = route(api.libraryHandler, &LibraryHandler::ListTags);
        h.storage = route(api.libraryHandler, &LibraryHandler::Storage);
        h.cleanup = route(api.libraryHandler, &LibraryHandler::Cleanup);
    }
    if (api.costHandler) {
        using api::handler::CostHandler;
        h.getCostSettings = route(api.costHandler, &CostHandler::GetSettings);
        h.saveCostSettings = route(api.costHandler, &CostHandler::SaveSettings);
        h.estimateCosts = route(api.costHandler, &CostHandler::Estimate);
        h.spend = route(api.costHandler, &CostHandler::Spend);
    }
    return h;
}

LocalApi buildLocalApi(const Components& c) {
    // Held for the whole function, so that the folders and allowed origins used below belong to
    // one state of the settings even if new ones are saved meanwhile.
    const auto settings = c.settings->snapshot();
    LocalApi api;
    api.taskHandler =
        api::handler::NewTaskHandler(c.taskService, c.registry, c.settings, c.batchTracker);
    api.statsHandler = api::handler::NewStatsHandler(c.taskRepo);
    api.wsHandler = api::handler::NewWSHandler(c.eventBus);
    // Stays empty without a dispatcher, and the settings handler then gets an empty function. It
    // has to be filled before that handler is made, because it is moved into it.
    api::handler::WebhookAddressCheck checkWebhook;
    if (c.webhooks) {
        // The captured shared pointer keeps the dispatcher alive for as long as the check exists.
        checkWebhook = [d = c.webhooks](std::string_view url) { return d->checkTargetAddress(url); };
        api.webhookHandler = api::handler::NewWebhookHandler(c.settings, c.webhooks);
    }
    api.settingsHandler = api::handler::NewSettingsHandler(c.settings, {}, std::move(checkWebhook));
    // Uploads fail later with their own message when the folder cannot be made.
    (void)config::mkdirAll(settings->ImageDir, kImageFolderMode);
    api.imageHandler = api::handler::NewImageHandler(settings->ImageDir, c.settings);
    if (c.taskControl)
        api.taskControlHandler = api::handler::NewTaskControlHandler(c.taskControl);
    if (c.queueControl && c.queueSender)
        api.queueHandler = api::handler::NewQueueHandler(c.taskService, c.queueControl,
                                                         c.queueSender, c.batchTracker);
    // The library handler gets the same edit function that the queue's edit route uses. It is
    // empty when there is no queue handler, so the queue handler must be made before this point.
    api::Handler requestEdit;
    if (api.queueHandler)
        requestEdit = route(api.queueHandler, &api::handler::QueueHandler::Edit);
    api.libraryHandler = api::handler::NewLibraryHandler(
        c.taskRepo, c.eventBus, c.settings,
        c.downloadHandler ? c.downloadHandler->partialDir() : std::filesystem::path(),
        std::move(requestEdit));
    std::function<void()> budgetChanged;
    // The weak pointer keeps the cost handler from extending the sender's life: once the sender is
    // gone the call does nothing, and while Wake runs the locked pointer holds it.
    if (c.queueSender)
        budgetChanged = [sender = std::weak_ptr(c.queueSender)] {
            if (const auto s = sender.lock())
                s->Wake();
        };
    api.costHandler =
        api::handler::NewCostHandler(c.settings, c.registry, c.taskRepo, std::move(budgetChanged));
    // Comes last because bindRoutes copies the handler pointers as they are now; a handler set
    // after this line would have no route.
    api.router = api::SetupRouter(bindRoutes(api),
                                  {settings->VideoDir, settings->ImageDir, settings->ThumbDir},
                                  settings->AllowedOrigins);
    return api;
}

std::unique_ptr<api::HttpServer> newLocalServer(const Components& c,
                                                std::shared_ptr<const api::Router> router) {
    api::ServerOptions options;
    // Read from a new snapshot when the server is made, so the port can be newer than the folders
    // the router was built with.
    options.port = c.settings->snapshot()->ServerPort;
    return std::make_unique<api::HttpServer>(std::move(router), std::move(options));
}

} // namespace reelvane::app

#pragma once

#include "app/components.h"

#include <memory>

namespace reelvane::api {
class HttpServer;
class Router;
struct RouteHandlers;
namespace handler {
class TaskHandler;
class StatsHandler;
class WSHandler;
class SettingsHandler;
class ImageHandler;
class TaskControlHandler;
class WebhookHandler;
class QueueHandler;
class LibraryHandler;
class CostHandler;
} // namespace handler
} // namespace reelvane::api

namespace reelvane::app {

// The local API's handler objects and the router built on them.
struct LocalApi {
    std::shared_ptr<api::handler::TaskHandler> taskHandler;
    std::shared_ptr<api::handler::StatsHandler> statsHandler;
    std::shared_ptr<api::handler::WSHandler> wsHandler;
    std::shared_ptr<api::handler::SettingsHandler> settingsHandler;
    std::shared_ptr<api::handler::ImageHandler> imageHandler;
    std::shared_ptr<api::handler::TaskControlHandler> taskControlHandler;
    std::shared_ptr<api::handler::WebhookHandler> webhookHandler;
    std::shared_ptr<api::handler::QueueHandler> queueHandler;
    std::shared_ptr<api::handler::LibraryHandler> libraryHandler;
    std::shared_ptr<api::handler::CostHandler> costHandler;
    std::shared_ptr<const api::Router> router;
};

// Every route bound to its method on the handler objects, which the bindings keep alive.
api::RouteHandlers bindRoutes(const LocalApi& api);

// Builds the handlers on the running components, creates the image folder they store uploads
// in, and sets up the router with the folders of the settings as they are now.
LocalApi buildLocalApi(const Components& c);

// The server for `router` on the loopback interface at the settings' port.
std::unique_ptr<api::HttpServer> newLocalServer(const Components& c,
                                                std::shared_ptr<const api::Router> router);

} // namespace reelvane::app

#pragma once

#include "api/http_types.h"
#include "api/middleware/cors.h"
#include "api/pages/page_server.h"
#include "api/static_files.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace reelvane::api {

namespace ws {
class Acceptor;
}
namespace handler {
class WSHandler;
}

// The handler functions of the local API, one per route. A route whose function is empty is not
// registered (it answers 404 like any unknown path).
struct RouteHandlers {
    // TaskHandler
    Handler submit;
    Handler submitBatch;
    Handler listTasks;
    Handler deleteAllTasks;
    Handler getTask;
    Handler deleteTask;
    Handler triggerPoll;
    Handler triggerDownload;
    Handler listProviders;
    Handler getProvidersConfig;
    Handler exportTasks;
    Handler estimates;
    // StatsHandler
    Handler stats;
    // SettingsHandler
    Handler getSettings;
    Handler saveSettings;
    Handler isConfigured;
    Handler getDefaults;
    Handler openFolder;
    // WebhookHandler
    Handler testWebhook;
    Handler webhookResults;
    // ImageHandler
    Handler uploadImage;
    Handler rehostImage;
    // GET /ws; the server hands upgraded connections to it.
    std::shared_ptr<handler::WSHandler> webSocket;
    // TaskControlHandler
    Handler cancelTask;
    Handler retryTask;
    // QueueHandler
    Handler queueTasks;
    Handler queueState;
    Handler pauseQueue;
    Handler resumeQueue;
    Handler moveTask;
    Handler editTask;
    Handler retryFailed;
    // LibraryHandler; patchTask takes PATCH /api/tasks/:id when set, editTask otherwise.
    Handler patchTask;
    Handler listTags;
    Handler storage;
    Handler cleanup;
    // CostHandler
    Handler getCostSettings;
    Handler saveCostSettings;
    Handler estimateCosts;
    Handler spend;
};

// The folders whose files the router serves as they are: downloaded videos at /videos/,
// images at /images/ and the downloaded thumbnails at /thumbnails/.
struct MediaFolders {
    std::string videos;
    std::string images;
    std::string thumbnails;
};

// The local API's request router: host and origin guard with CORS answers, the route table with
// ":id" parameters, trailing-slash redirects, the access key for /api, the static folders, the
// built-in /healthz and, for paths no route takes, the pages built into the program. Built once;
// only read afterwards, from any number of threads.
class Router {
public:
    // What the router did with a request. Quick work (static files, rejections, redirects, the
    // built-in routes) is answered at once; a route handler, which may block for minutes, is
    // returned for the caller to run where blocking is harmless (see finish).
    struct Step {
        Response answer;
        const Handler* handler = nullptr;
        std::string corsOrigin;     // added to the handler's answer
        bool waitsOnRemote = false; // the handler waits on a gateway or the image host
    };

    Router(RouteHandlers handlers, MediaFolders folders, std::vector<std::string> allowedOrigins,
           std::span<const pages::EmbeddedFile> pageFiles = pages::embeddedFiles());

    Step begin(Request& req) const;
    // Runs the handler of `step` (a handler that throws gives 500 with an empty body and a
    // report on standard error) and adds the CORS headers.
    Response finish(const Step& step, Request& req) const;
    // begin and finish in one call.
    Response handle(Request& req) const;

    // True for GET /healthz from a loopback host and no foreign origin: the one request that
    // the server answers with kHealthBody without building a Request.
    bool isPlainHealthCheck(std::string_view method, std::string_view target, std::string_view host,
                            std::string_view origin) const;
    static constexpr std::string_view kHealthBody = R"({"status":"ok"})";

    // Receives the connections upgraded on /ws; null when no WebSocket route is set.
    std::shared_ptr<ws::Acceptor> webSocketAcceptor() const;

    // One registered route, as the API's description names it: ":id" as "{id}", and a static
    // folder as its prefix followed by "{path}".
    struct RouteEntry {
        std::string method;
        std::string path;
        bool needsKey = false;
    };
    // Every route in the order of registration.
    std::vector<RouteEntry> routeTable() const;

private:
    enum class Kind { Handler, QuickHandler, Health, Description, Videos, Images, Thumbnails };
    static bool isFolder(Kind k) {
        return k == Kind::Videos || k == Kind::Images || k == Kind::Thumbnails;
    }
    static std::string_view folderPrefix(Kind kind);
    struct Route {
        std::string_view method;
        std::vector<std::string_view> segments; // ":id" matches any one segment
        Kind kind = Kind::Handler;
        Handler handler;
        bool needsKey = false;
        bool waitsOnRemote = false;
    };

    const Route* match(std::string_view method, std::string_view path, Request* req) const;
    Response runRoute(const Route& route, Request& req) const;
    Response notFoundFor(const Request& req) const;

    std::vector<Route> routes_;
    StaticFolder videos_;
    StaticFolder images_;
    StaticFolder thumbnails_;
    middleware::CorsPolicy cors_;
    pages::PageServer pages_;
    std::shared_ptr<handler::WSHandler> webSocket_;
};

// Writes "请求处理失败: <method> <path>: <what>" with the time to standard error: the report of a
// request whose handling threw.
void reportFailure(const Request& req, std::string_view what);

std::shared_ptr<const Router> SetupRouter(RouteHandlers handlers, MediaFolders folders,
                                          std::vector<std::string> allowedOrigins = {});

} // namespace reelvane::api

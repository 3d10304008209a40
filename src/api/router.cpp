/*
 * Decides who answers each request and in what order the checks run. The constructor fills an
 * ordered route table; begin then applies the CORS policy, looks up the route, falls back to built
 * pages and slash redirects, and checks the access key. It either answers at once or returns a
 * Step naming the handler, which finish runs, possibly on another thread. The table does not
 * change after construction, so concurrent lookups need no lock, but a Step points into it and
 * must not outlive the router.
 */
#include "api/router.h"

#include "api/handler/ws_handler.h"
#include "api/middleware/apikey.h"
#include "api/openapi/openapi_document.h"
#include "support/time_text.h"

#include <fmt/format.h>

#include <cstdio>
#include <exception>

namespace reelvane::api {

namespace {

// The closing slash keeps a path such as "/videosx" out of the folder. A GET for plain "/videos"
// does not match either; unless a page takes it, begin redirects it to "/videos/".
constexpr std::string_view kVideosPrefix = "/videos/";
constexpr std::string_view kImagesPrefix = "/images/";
constexpr std::string_view kThumbnailsPrefix = "/thumbnails/";

// Empty segments are kept, so a trailing slash changes the count: "/api/tasks" gives two segments,
// "/api/tasks/" gives three with the last one empty, and "/" gives one empty segment. A path
// without a leading slash gives none and so fits no segment route. The results are views into
// `path`.
std::vector<std::string_view> splitPath(std::string_view path) {
    std::vector<std::string_view> out;
    if (!path.starts_with('/'))
        return out;
    path.remove_prefix(1);
    while (true) {
        const std::size_t slash = path.find('/');
        out.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos)
            return out;
        path.remove_prefix(slash + 1);
    }
}

Response notFound() {
    return Response::text(404, "404 Not Found");
}

// A handler that throws answers 500 with an empty body; the server carries on.
Response runRecovering(const Handler& handler, Request& req) {
    try {
        return handler(req);
    } catch (const std::exception& e) {
        reportFailure(req, e.what());
    } catch (...) {
        reportFailure(req, "unknown exception");
    }
    Response failed;
    failed.status = 500;
    return failed;
}

} // namespace

void reportFailure(const Request& req, std::string_view what) {
    const std::string line =
        fmt::format("{} 请求处理失败: {} {}: {}\n", toLogTime(std::chrono::system_clock::now()),
                    req.method, req.path, what);
    // The whole line goes out in one call, so the lock that stdio holds on the stream keeps
    // reports from concurrent requests from mixing.
    std::fwrite(line.data(), 1, line.size(), stderr);
}

Router::Router(RouteHandlers h, MediaFolders folders, std::vector<std::string> allowedOrigins,
               std::span<const pages::EmbeddedFile> pageFiles)
    : videos_(std::move(folders.videos)), images_(std::move(folders.images)),
      thumbnails_(std::move(folders.thumbnails)), cors_(std::move(allowedOrigins)),
      pages_(pageFiles), webSocket_(h.webSocket) {
    // `method` and `pattern` are stored as views, directly and through splitPath, so they must be
    // string literals or otherwise outlive the router.
    auto add = [this](std::string_view method, std::string_view pattern, Kind kind,
                      Handler handler = {}, bool waitsOnRemote = false) {
        // Built-in kinds carry no function and are registered regardless. For the others an empty
        // function means no route, so a matched handler route can always be called.
        const bool builtIn = kind == Kind::Health || kind == Kind::Description || isFolder(kind);
        if (!builtIn && !handler)
            return;
        // The description is for finding out how to call the API, key included.
        const bool needsKey = pattern.starts_with("/api/") && kind != Kind::Description;
        // The order of these entries matters, because match returns the first one that fits.
        routes_.push_back(
            {method, splitPath(pattern), kind, std::move(handler), needsKey, waitsOnRemote});
    };
    constexpr bool kRemote = true;
    add("GET", "/healthz", Kind::Health);
    add("GET", "/api/openapi.json", Kind::Description);
    add("GET", "/videos", Kind::Videos);
    // Methods are compared exactly, so HEAD needs its own entry; a GET route does not cover it.
    add("HEAD", "/videos", Kind::Videos);
    add("GET", "/images", Kind::Images);
    add("HEAD", "/images", Kind::Images);
    add("GET", "/thumbnails", Kind::Thumbnails);
    add("HEAD", "/thumbnails", Kind::Thumbnails);
    // The lambda holds its own shared_ptr, which keeps the WebSocket handler alive as long as the
    // route. QuickHandler makes begin run it at once instead of handing it back to the caller.
    if (webSocket_)
        add("GET", "/ws", Kind::QuickHandler,
            [ws = webSocket_](Request& req) { return ws->Handle(req); });
    add("GET", "/settings", Kind::Handler, std::move(h.getSettings));
    add("POST", "/settings", Kind::Handler, std::move(h.saveSettings));
    add("GET", "/settings/configured", Kind::Handler, std::move(h.isConfigured));
    add("GET", "/settings/defaults", Kind::Handler, std::move(h.getDefaults));
    add("POST", "/system/open-folder", Kind::Handler, std::move(h.openFolder));
    add("POST", "/settings/webhooks/test", Kind::Handler, std::move(h.testWebhook), kRemote);
    add("GET", "/settings/webhooks/results", Kind::Handler, std::move(h.webhookResults));
    add("GET", "/settings/costs", Kind::Handler, std::move(h.getCostSettings));
    add("POST", "/settings/costs", Kind::Handler, std::move(h.saveCostSettings));
    add("POST", "/api/tasks/submit", Kind::Handler, std::move(h.submit), kRemote);
    add("POST", "/api/tasks/batch", Kind::Handler, std::move(h.submitBatch), kRemote);
    add("GET", "/api/tasks", Kind::Handler, std::move(h.listTasks));
    add("DELETE", "/api/tasks", Kind::Handler, std::move(h.deleteAllTasks));
    // Before the ":id" routes, which would take "export.csv" for a task id.
    add("GET", "/api/tasks/export.csv", Kind::Handler, h.exportTasks);
    // The GET entry above copies the function because it is used again here. Only this last use
    // may move it; moving it earlier could leave this route with an empty function and so
    // unregistered.
    add("POST", "/api/tasks/export.csv", Kind::Handler, std::move(h.exportTasks));
    add("GET", "/api/estimates", Kind::Handler, std::move(h.estimates));
    add("POST", "/api/tasks/retry-failed", Kind::Handler, std::move(h.retryFailed));
    add("GET", "/api/tasks/:id", Kind::Handler, std::move(h.getTask));
    add("DELETE", "/api/tasks/:id", Kind::Handler, std::move(h.deleteTask));
    // One route for both kinds of change: the marks (any state) and the request (queued only).
    add("PATCH", "/api/tasks/:id", Kind::Handler,
        h.patchTask ? std::move(h.patchTask) : std::move(h.editTask));
    add("POST", "/api/tasks/:id/poll", Kind::Handler, std::move(h.triggerPoll), kRemote);
    add("POST", "/api/tasks/:id/download", Kind::Handler, std::move(h.triggerDownload), kRemote);
    add("GET", "/api/stats", Kind::Handler, std::move(h.stats));
    add("GET", "/api/tags", Kind::Handler, std::move(h.listTags));
    add("GET", "/api/storage", Kind::Handler, std::move(h.storage));
    add("POST", "/api/cleanup", Kind::Handler, std::move(h.cleanup));
    add("POST", "/api/costs/estimate", Kind::Handler, std::move(h.estimateCosts));
    add("GET", "/api/spend", Kind::Handler, std::move(h.spend));
    add("GET", "/api/providers", Kind::Handler, std::move(h.listProviders));
    add("GET", "/api/providers/config", Kind::Handler, std::move(h.getProvidersConfig));
    add("POST", "/api/images/upload", Kind::Handler, std::move(h.uploadImage), kRemote);
    add("POST", "/api/images/rehost", Kind::Handler, std::move(h.rehostImage), kRemote);
    add("POST", "/api/tasks/:id/cancel", Kind::Handler, std::move(h.cancelTask));
    add("POST", "/api/tasks/:id/retry", Kind::Handler, std::move(h.retryTask), kRemote);
    add("POST", "/api/tasks/:id/move", Kind::Handler, std::move(h.moveTask));
    add("POST", "/api/queue", Kind::Handler, std::move(h.queueTasks));
    add("GET", "/api/queue", Kind::Handler, std::move(h.queueState));
    add("POST", "/api/queue/pause", Kind::Handler, std::move(h.pauseQueue));
    add("POST", "/api/queue/resume", Kind::Handler, std::move(h.resumeQueue));
}

// Meant for folder kinds only: the default branch stands for Thumbnails, and match tests isFolder
// before it calls this.
std::string_view Router::folderPrefix(Kind kind) {
    switch (kind) {
    case Kind::Videos:
        return kVideosPrefix;
    case Kind::Images:
        return kImagesPrefix;
    default:
        return kThumbnailsPrefix;
    }
}

// Finds the first route that fits the method and path, or null. With a null `req` it only probes
// and stores no parameter. For "/api/tasks/42" the pattern "/api/tasks/:id" has the same three
// segments, so `id` becomes "42".
const Router::Route* Router::match(std::string_view method, std::string_view path,
                                   Request* req) const {
    const std::vector<std::string_view> segments = splitPath(path);
    for (const Route& r : routes_) {
        if (r.method != method)
            continue;
        if (isFolder(r.kind)) {
            // Folder routes match by prefix at any depth, whether or not the file exists, so a
            // missing video is answered by the folder and never by the built pages.
            if (path.starts_with(folderPrefix(r.kind)))
                return &r;
            continue;
        }
        if (r.segments.size() != segments.size())
            continue;
        bool same = true;
        std::string_view id;
        for (std::size_t i = 0; same && i < segments.size(); ++i) {
            if (r.segments[i] == ":id") {
                id = segments[i];
                // An empty id does not match. "/api/tasks/" therefore misses the ":id" routes, and
                // begin can redirect it to "/api/tasks".
                same = !id.empty();
            } else {
                same = r.segments[i] == segments[i];
            }
        }
        if (!same)
            continue;
        // Stored only once the whole pattern fits, so a candidate that fails halfway leaves
        // nothing in the request. The text is copied because `id` is a view into `path`.
        if (req && !id.empty())
            req->params.insert_or_assign("id", std::string(id));
        return &r;
    }
    return nullptr;
}

Response Router::runRoute(const Route& route, Request& req) const {
    switch (route.kind) {
    case Kind::Health: {
        Response res =
            Response::text(200, std::string(kHealthBody), "application/json; charset=utf-8");
        return res;
    }
    case Kind::Description: {
        Response res = Response::text(200, std::string(openapi::document()),
                                      "application/json; charset=utf-8");
        return res;
    }
    case Kind::Videos:
        // Cutting off the prefix cannot run past the end, since match chose this route only
        // because the path starts with it.
        return videos_.serve(req, std::string_view(req.path).substr(kVideosPrefix.size()));
    case Kind::Images:
        return images_.serve(req, std::string_view(req.path).substr(kImagesPrefix.size()));
    case Kind::Thumbnails:
        return thumbnails_.serve(req, std::string_view(req.path).substr(kThumbnailsPrefix.size()));
    case Kind::QuickHandler:
    // begin returns routes of this kind to the caller instead of coming here; the label keeps the
    // switch complete over Kind.
    case Kind::Handler:
        break;
    }
    return runRecovering(route.handler, req);
}

Response Router::notFoundFor(const Request& req) const {
    if (auto page = pages_.notFoundPage(req))
        return std::move(*page);
    return notFound();
}

// The CORS policy comes first, and an answer from it is final: no route is looked up, no key is
// checked and no headers are added here.
Router::Step Router::begin(Request& req) const {
    Step step;
    auto cors = cors_.check(req);
    if (cors.answer) {
        step.answer = std::move(*cors.answer);
        return step;
    }
    // Every answer made after the CORS check leaves through here, so redirects, 404s and key
    // refusals also carry the headers that let an allowed origin read them. It moves `step` out,
    // so the caller must return straight away.
    auto finishHere = [&](Response res) {
        if (!cors.allowOrigin.empty())
            middleware::addCorsHeaders(res, cors.allowOrigin);
        step.answer = std::move(res);
        return std::move(step);
    };

    const Route* route = match(req.method, req.path, &req);
    if (!route) {
        // Pages are tried only when no route fits, so a page can never hide a route, and an exact
        // page wins over a slash redirect.
        if (auto page = pages_.serve(req))
            return finishHere(std::move(*page));
        // The same path with its trailing slash added or removed may name a route or a page.
        const std::string_view path = req.path;
        // Excludes "/", which would otherwise become an empty path.
        if (path.size() > 1) {
            const std::string other = path.ends_with('/')
                                          ? std::string(path.substr(0, path.size() - 1))
                                          : std::string(path) + "/";
            // The null request keeps this probe from storing an id for a request that is about to
            // be redirected. The method must fit too, so a client is not sent to a path that has
            // no route for it.
            if (match(req.method, other, nullptr) ||
                ((req.method == "GET" || req.method == "HEAD") && pages_.has(other))) {
                // The location is built from the request target without its query, which is added
                // back afterwards. For "/api/tasks/?page=2" with the query "page=2", `raw` is
                // "/api/tasks/" and the location becomes "/api/tasks?page=2". Without a '?', find
                // returns npos and substr keeps the whole target.
                std::string_view raw = std::string_view(req.target).substr(0, req.target.find('?'));
                std::string location = raw.ends_with('/')
                                           ? std::string(raw.substr(0, raw.size() - 1))
                                           : std::string(raw) + "/";
                if (!req.query.empty())
                    location += "?" + req.query;
                Response redirect;
                // Clients may turn a POST into a GET when they follow a 301; 307 obliges them to
                // repeat the same method and body.
                redirect.status = req.method == "GET" ? 301 : 307;
                redirect.setHeader("Location", std::move(location));
                return finishHere(std::move(redirect));
            }
        }
        return finishHere(notFoundFor(req));
    }
    // The key is checked after the lookup, so an unknown path under /api/ gives 404 and not a
    // refusal. It must come before the handler is handed out, because finish checks nothing.
    if (route->needsKey)
        if (auto refused = middleware::ApiKeyAuth(req))
            return finishHere(std::move(*refused));
    if (route->kind == Kind::Handler) {
        // Points into the route table, so nothing is copied. The origin travels along because the
        // response that needs the headers does not exist yet.
        step.handler = &route->handler;
        step.corsOrigin = std::move(cors.allowOrigin);
        step.waitsOnRemote = route->waitsOnRemote;
        return step;
    }
    return finishHere(runRoute(*route, req));
}

// Pass the same request that begin saw, since begin stored the route's id in it. A Step without a
// handler already holds its answer, which is returned as a copy.
Response Router::finish(const Step& step, Request& req) const {
    if (!step.handler)
        return step.answer;
    Response res = runRecovering(*step.handler, req);
    // Applies to the 500 of a handler that threw as well, so a browser page can see that status.
    if (!step.corsOrigin.empty())
        middleware::addCorsHeaders(res, step.corsOrigin);
    return res;
}

Response Router::handle(Request& req) const {
    Step step = begin(req);
    if (!step.handler)
        return std::move(step.answer);
    return finish(step, req);
}

// The target is compared whole, so "/healthz?x=1" does not qualify and takes the normal way
// through begin.
bool Router::isPlainHealthCheck(std::string_view method, std::string_view target,
                                std::string_view host, std::string_view origin) const {
    return method == "GET" && target == "/healthz" && middleware::isLoopbackHost(host) &&
           middleware::isSameOrigin(host, origin);
}

std::shared_ptr<ws::Acceptor> Router::webSocketAcceptor() const {
    // The conversion to ws::Acceptor needs the full handler type, which router.h only declares;
    // that is why ws_handler.h is included here. The caller shares ownership.
    return webSocket_;
}

std::vector<Router::RouteEntry> Router::routeTable() const {
    std::vector<RouteEntry> table;
    for (const Route& r : routes_) {
        std::string path;
        for (const std::string_view segment : r.segments)
            path += segment == ":id" ? std::string("/{id}") : "/" + std::string(segment);
        // Folders are registered without a placeholder, so "/videos" becomes "/videos/{path}"
        // here. GET and HEAD appear as separate entries.
        if (isFolder(r.kind))
            path += "/{path}";
        table.push_back({std::string(r.method), std::move(path), r.needsKey});
    }
    return table;
}

// Uses the pages built into the program, the constructor's default. The pointer to const leaves
// callers only the const methods, which suits sharing one router between threads.
std::shared_ptr<const Router> SetupRouter(RouteHandlers handlers, MediaFolders folders,
                                          std::vector<std::string> allowedOrigins) {
    return std::make_shared<const Router>(std::move(handlers), std::move(folders),
                                          std::move(allowedOrigins));
}

} // namespace reelvane::api

/*
 * Implements the helpers shared by the server tests: a log file that can be read back, a polling
 * wait, and a fixture that runs a real HTTP server over recording handlers. A test calls
 * startServer() first, then sends requests through call(), which needs the running server for its
 * port. Server threads append to the access log while the test reads it, so a mutex guards that
 * list.
 */
#include "server_fixture.h"

#include "support/logger.h"

#include <boost/json.hpp>

#include <filesystem>
#include <sstream>
#include <thread>

namespace reelvane::apitest {

LogFile::LogFile() {
    EXPECT_TRUE(log::init((dir_ / "reelvane.log").string()));
}
// The log is closed here, before the member dir_ is destroyed and its folder with it.
LogFile::~LogFile() {
    log::close();
}

// Reads the file anew on each call. " T level=INFO" is cut to "level=INFO"; a line without "
// level=" is kept whole, because npos + 1 wraps to 0.
std::vector<std::string> LogFile::lines() const {
    std::vector<std::string> out;
    std::istringstream in(testutil::readFile(dir_ / "reelvane.log"));
    for (std::string line; std::getline(in, line);)
        out.push_back(line.substr(line.find(" level=") + 1));
    return out;
}

// Matches a complete line without its time stamp, not a part of one.
bool LogFile::contains(const std::string& line) const {
    for (const auto& l : lines())
        if (l == line)
            return true;
    return false;
}

// The condition is tested once more after the deadline, so a thread that was held up in its sleep
// does not report a failure that is no longer true.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

namespace {

// The name is captured by value because the handler outlives this call. Echoing the id and the key
// lets a test see what the router extracted.
api::Handler answering(std::string name) {
    return [name](api::Request& req) {
        return api::Response::json(
            200,
            boost::json::object{{"route", name}, {"id", req.param("id")}, {"key", req.apiKey}});
    };
}

} // namespace

void ServerFixture::SetUp() {
    dir_ = std::make_unique<testutil::TempDir>();
    std::filesystem::create_directories(*dir_ / "videos");
    std::filesystem::create_directories(*dir_ / "images");
    std::filesystem::create_directories(*dir_ / "thumbnails");
}

// Stops the server while the access log still exists. Members declared after server_ are destroyed
// before it, and its log callback uses them.
void ServerFixture::TearDown() {
    server_.reset();
}

void ServerFixture::startServer(const std::function<void(api::RouteHandlers&)>& edit,
                                api::ServerOptions options,
                                std::vector<std::string> allowedOrigins) {
    // A previous server ends before its successor is built. Its access lines are kept, so the list
    // grows across restarts.
    server_.reset();
    api::RouteHandlers h;
    h.submit = answering("submit");
    h.submitBatch = answering("submitBatch");
    h.listTasks = answering("listTasks");
    h.deleteAllTasks = answering("deleteAllTasks");
    h.getTask = answering("getTask");
    h.deleteTask = answering("deleteTask");
    h.triggerPoll = answering("triggerPoll");
    h.triggerDownload = answering("triggerDownload");
    h.listProviders = answering("listProviders");
    h.getProvidersConfig = answering("getProvidersConfig");
    h.exportTasks = answering("exportTasks");
    h.estimates = answering("estimates");
    h.stats = answering("stats");
    h.getSettings = answering("getSettings");
    h.saveSettings = answering("saveSettings");
    h.isConfigured = answering("isConfigured");
    h.getDefaults = answering("getDefaults");
    h.openFolder = answering("openFolder");
    h.uploadImage = answering("uploadImage");
    h.rehostImage = answering("rehostImage");
    // Runs after the defaults are set and before the handlers are moved into the router; a later
    // change would have no effect.
    if (edit)
        edit(h);
    auto router = api::SetupRouter(std::move(h),
                                   {(*dir_ / "videos").string(), (*dir_ / "images").string(),
                                    (*dir_ / "thumbnails").string()},
                                   std::move(allowedOrigins));
    // Port 0 lets the system choose a free port. It replaces whatever port the caller put in the
    // options, as the next line does with the log callback.
    options.port = 0;
    options.accessLog = [this](std::string_view line) {
        std::lock_guard lock(logMu_);
        access_.emplace_back(line);
    };
    server_ = std::make_unique<api::HttpServer>(router, std::move(options));
    ASSERT_TRUE(server_->Start());
}

std::string ServerFixture::url(const std::string& target) const {
    return "http://127.0.0.1:" + std::to_string(port()) + target;
}

Reply ServerFixture::call(const std::string& method, const std::string& target,
                          const std::vector<std::string>& headers, const std::string& body) {
    return fetch(method, url(target), headers, body);
}

// Returns a copy made under the lock, so the caller can walk it while requests are still being
// logged.
std::vector<std::string> ServerFixture::accessLines() const {
    std::lock_guard lock(logMu_);
    return access_;
}

} // namespace reelvane::apitest

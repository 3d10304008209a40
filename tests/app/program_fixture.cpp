/*
 * Runs a real copy of the server against a mock gateway living in the test process. SetUp()
 * prepares the folder and the mock but starts nothing, so a test can still place files or set
 * programStdout_ before it calls startProgram(). That call fills in proc_ and port_, which the
 * request helpers and stopProgram() depend on. api() adds the access key and hands over to call(),
 * which builds the address from port_.
 */
#include "program_fixture.h"

#include "config/paths.h"
#include "testsupport/loopback_socket.h"

#include <csignal>

namespace reelvane::testutil {

using namespace std::chrono_literals;

void ProgramFixture::SetUp() {
    dir_ = std::make_unique<TempDir>();
    auto mock = mockgateway::MockGateway::start({.finishAfterPolls = 1});
    ASSERT_TRUE(mock) << mock.error().text;
    mock_ = std::move(*mock);
}

void ProgramFixture::TearDown() {
    // The program goes first, so it does not lose its gateway while it is still running.
    proc_.reset();
    mock_.reset();
}

void ProgramFixture::startProgram(const std::function<void(config::Config&)>& edit) {
    const auto exe = installCopy(REELVANE_SERVER_BINARY, dir_->path());
    port_ = freeLoopbackPort();
    ASSERT_NE(port_, 0);

    // Save() takes no path, so the folder has to be set before the settings are built and written.
    config::setExeDir(dir_->str());
    config::Config cfg = config::DefaultConfig();
    cfg.MKey = "mock-m-key";
    cfg.ZKey = "mock-z-key";
    cfg.MBaseURL = mock_->mBaseUrl();
    cfg.ZBaseURL = mock_->zBaseUrl();
    cfg.ImageHosting = config::ImageHostingConfig{true, mock_->imageHostUrl()};
    cfg.ServerPort = port_;
    // Runs after the fixture's own values are in place, so a test can override any of them, and
    // before the save, so the program sees the result.
    if (edit)
        edit(cfg);
    ASSERT_TRUE(cfg.Save());

    proc_ = std::make_unique<ChildProcess>(exe, dir_->path(), programStdout_);
    ASSERT_TRUE(waitFor([&] { return call("GET", "/healthz").status == 200; }, 20s))
        << logText() << proc_->stderrText();
}

std::optional<int> ProgramFixture::stopProgram(std::chrono::milliseconds limit) {
    proc_->signal(SIGTERM);
    return proc_->wait(limit);
}

apitest::Reply ProgramFixture::call(const std::string& method, const std::string& target,
                                    const std::vector<std::string>& headers,
                                    const std::string& body) const {
    return apitest::fetch(method, "http://127.0.0.1:" + std::to_string(port_) + target, headers,
                          body);
}

apitest::Reply ProgramFixture::api(const std::string& method, const std::string& target,
                                   const std::string& body, const std::string& key) const {
    std::vector<std::string> headers{"X-API-Key: " + key};
    if (!body.empty())
        headers.emplace_back("Content-Type: application/json");
    return call(method, target, headers, body);
}

std::string ProgramFixture::logText() const {
    return readFile(dir_->path() / "reelvane.log");
}

} // namespace reelvane::testutil

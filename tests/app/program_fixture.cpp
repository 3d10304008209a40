#include "program_fixture.h"

#include "config/paths.h"

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace reelvane::testutil {

using namespace std::chrono_literals;

std::uint16_t freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    std::uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

void ProgramFixture::SetUp() {
    dir_ = std::make_unique<TempDir>();
    auto mock = mockgateway::MockGateway::start({.finishAfterPolls = 1});
    ASSERT_TRUE(mock) << mock.error().text;
    mock_ = std::move(*mock);
}

void ProgramFixture::TearDown() {
    proc_.reset();
    mock_.reset();
}

void ProgramFixture::startProgram(const std::function<void(config::Config&)>& edit) {
    const auto exe = installCopy(REELVANE_SERVER_BINARY, dir_->path());
    port_ = freeLoopbackPort();
    ASSERT_NE(port_, 0);

    config::setExeDir(dir_->str());
    config::Config cfg = config::DefaultConfig();
    cfg.MKey = "mock-m-key";
    cfg.ZKey = "mock-z-key";
    cfg.MBaseURL = mock_->mBaseUrl();
    cfg.ZBaseURL = mock_->zBaseUrl();
    cfg.ImageHosting = config::ImageHostingConfig{true, mock_->imageHostUrl()};
    cfg.ServerPort = port_;
    if (edit)
        edit(cfg);
    ASSERT_TRUE(cfg.Save());

    proc_ = std::make_unique<ChildProcess>(exe, dir_->path());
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

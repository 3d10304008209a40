#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace reelvane::apitest {

// A minimal WebSocket client on a plain socket, enough to watch what the server sends.
class WsClient {
public:
    // Connects and sends the opening handshake for `target`. `receiveBuffer` > 0 shrinks the
    // socket's receive buffer (for a client that will stop reading).
    WsClient(std::uint16_t port, const std::string& target = "/ws",
             const std::vector<std::string>& extraHeaders = {}, int receiveBuffer = 0);
    ~WsClient();
    WsClient(const WsClient&) = delete;
    WsClient& operator=(const WsClient&) = delete;

    // True once the server answered 101; `answer` holds the HTTP answer either way.
    bool upgraded() const { return upgraded_; }
    const std::string& answer() const { return answer_; }

    // The next text message, or none on timeout, close or error.
    std::optional<std::string> receive(std::chrono::milliseconds limit = std::chrono::seconds(10));
    bool sendText(const std::string& text);
    // True when the server ended the connection (close frame or EOF) within `limit`.
    bool waitClosed(std::chrono::milliseconds limit);
    void close();

private:
    bool fill(std::chrono::steady_clock::time_point deadline);
    bool sendFrame(int opcode, const std::string& payload);

    int fd_ = -1;
    bool upgraded_ = false;
    bool closed_ = false;
    std::string answer_;
    std::string buffer_;
};

} // namespace reelvane::apitest

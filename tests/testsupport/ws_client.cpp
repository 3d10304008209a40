/*
 * A minimal WebSocket client over a plain socket. The constructor sends the upgrade request and
 * keeps the answer's head; after that receive takes frames apart from buffer_, and sendFrame
 * builds the outgoing ones. Both the handshake and receive get their bytes through fill, which
 * notes in closed_ when the connection has ended.
 */
#include "testsupport/ws_client.h"

#include "testsupport/loopback_socket.h"

#include <sys/socket.h>
#include <unistd.h>

namespace reelvane::apitest {

WsClient::WsClient(std::uint16_t port, const std::string& target,
                   const std::vector<std::string>& extraHeaders, int receiveBuffer) {
    fd_ = testutil::connectLoopback(port, receiveBuffer);
    if (fd_ < 0)
        return;
    std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                          "Sec-WebSocket-Version: 13\r\n";
    for (const auto& h : extraHeaders)
        request += h + "\r\n";
    request += "\r\n";
    if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::size_t end;
    while ((end = buffer_.find("\r\n\r\n")) == std::string::npos)
        if (!fill(deadline))
            return;
    answer_ = buffer_.substr(0, end + 4);
    // The server may send its first frames right behind the head, so what follows the blank line
    // stays for receive.
    buffer_.erase(0, end + 4);
    upgraded_ = answer_.starts_with("HTTP/1.1 101");
}

WsClient::~WsClient() {
    close();
}

void WsClient::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool WsClient::fill(std::chrono::steady_clock::time_point deadline) {
    if (closed_)
        return false;
    const auto got = testutil::readSome(fd_, buffer_, deadline);
    closed_ = got == testutil::ReadResult::Closed;
    return got == testutil::ReadResult::Data;
}

// Returns the next text message, joined from its fragments, or nothing on close or timeout. The
// limit covers the whole message, not each frame.
std::optional<std::string> WsClient::receive(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string message;
    while (true) {
        while (buffer_.size() < 2)
            if (!fill(deadline))
                return std::nullopt;
        const auto b0 = std::uint8_t(buffer_[0]), b1 = std::uint8_t(buffer_[1]);
        std::size_t header = 2;
        // The low 7 bits hold lengths up to 125; 126 means that two length bytes follow, 127 that
        // eight do.
        std::uint64_t length = b1 & 0x7F;
        if (length == 126)
            header = 4;
        else if (length == 127)
            header = 10;
        while (buffer_.size() < header)
            if (!fill(deadline))
                return std::nullopt;
        if (header > 2) {
            length = 0;
            // Most significant byte first: 0x01 0x2C gives (1 << 8) | 0x2C = 300.
            for (std::size_t i = 2; i < header; ++i)
                length = (length << 8) | std::uint8_t(buffer_[i]);
        }
        // Nothing is removed until the frame is complete, so after a timeout here the next call
        // starts again at this frame's first byte.
        while (buffer_.size() < header + length)
            if (!fill(deadline))
                return std::nullopt;
        const int opcode = b0 & 0x0F;
        std::string payload = buffer_.substr(header, std::size_t(length));
        buffer_.erase(0, header + std::size_t(length));
        // A close frame counts as closed even while the TCP connection is still up.
        if (opcode == 0x8) {
            closed_ = true;
            return std::nullopt;
        }
        // A ping may come between two fragments; it is answered with the same payload and message
        // carries on unchanged.
        if (opcode == 0x9) {
            sendFrame(0xA, payload);
            continue;
        }
        if (opcode != 0x1 && opcode != 0x0)
            continue;
        message += payload;
        // The top bit marks the last fragment.
        if (b0 & 0x80)
            return message;
    }
}

// Sends payload as one final frame, masked as the protocol requires of clients. The 0x80 in the
// second byte announces the mask: 300 bytes of payload give the length bytes 0xFE 0x01 0x2C.
bool WsClient::sendFrame(int opcode, const std::string& payload) {
    std::string frame;
    frame.push_back(char(0x80 | opcode));
    if (payload.size() < 126) {
        frame.push_back(char(0x80 | payload.size()));
    } else if (payload.size() < 65536) {
        frame.push_back(char(0x80 | 126));
        for (int shift = 8; shift >= 0; shift -= 8)
            frame.push_back(char((payload.size() >> shift) & 0xFF));
    } else {
        frame.push_back(char(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.push_back(char((std::uint64_t(payload.size()) >> shift) & 0xFF));
    }
    const char mask[4] = {0x12, 0x34, 0x56, 0x78};
    frame.append(mask, 4);
    for (std::size_t i = 0; i < payload.size(); ++i)
        frame.push_back(char(payload[i] ^ mask[i % 4]));
    return ::send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL) == ssize_t(frame.size());
}

bool WsClient::sendText(const std::string& text) {
    return fd_ >= 0 && sendFrame(0x1, text);
}

// Reads and drops messages until the connection ends, so pings are still answered meanwhile. An
// empty result from receive may mean close or timeout; the loop's own checks tell which.
bool WsClient::waitClosed(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!closed_) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (receive(std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now())))
            continue;
    }
    return true;
}

} // namespace reelvane::apitest

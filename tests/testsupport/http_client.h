#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace reelvane::apitest {

struct Reply {
    long status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
    std::string error; // transport failure, else empty

    bool has(const std::string& name) const { return headers.count(name) > 0; }
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// One exchange with libcurl: no redirects followed, the path sent as written ("/../" included).
// "HEAD" asks for the headers only. A header "Name:" removes curl's own header of that name.
Reply fetch(const std::string& method, const std::string& url,
            const std::vector<std::string>& headers = {}, const std::string& body = {});

// A plain TCP connection to 127.0.0.1, for what curl will not send.
class RawConnection {
public:
    explicit RawConnection(std::uint16_t port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool send(const std::string& data);
    // One answer: the head, then Content-Length bytes of body. Empty on timeout or close.
    std::string readAnswer(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // The head of an answer that has no body (to HEAD), up to and with the empty line.
    std::string readHead(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Everything until the server closes (or `limit` passes).
    std::string readUntilClosed(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // True when the server closed the connection within `limit`.
    bool closedByPeer(std::chrono::milliseconds limit);
    void close();
    // Closes with a reset instead of an orderly end (as a client that crashed or aborted).
    void reset();
    // Ends the sending direction only; answers can still be read.
    void finishSending();
    int fd() const { return fd_; }

private:
    bool fill(std::chrono::steady_clock::time_point deadline);

    int fd_ = -1;
    std::string pending_;
};

// The status code of an answer read by RawConnection, or 0.
int statusOf(const std::string& answer);

} // namespace reelvane::apitest

/*
 * Gives tests two ways to talk HTTP to a server. fetch makes one complete exchange through
 * libcurl, whose callbacks fill the Reply while the transfer runs. RawConnection works on a bare
 * socket: each reader pulls bytes into pending_ through readSome until it has what it needs, then
 * removes just that part, so bytes of a following answer wait for the next call. An empty string
 * stands for a read that failed.
 */
#include "testsupport/http_client.h"

#include "testsupport/loopback_socket.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

namespace reelvane::apitest {

namespace {

// libcurl hands over the body in pieces, so this appends. Returning anything other than the full
// byte count would make curl abort the transfer.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// Called by libcurl once for each header line, status line and closing blank line included; data
// has no terminating null, hence the explicit length. "Content-Type: text/html\r\n" is stored as
// "content-type" with value "text/html". A repeated name keeps its last value.
std::size_t appendHeader(char* data, std::size_t size, std::size_t count, void* out) {
    std::string line(data, size * count);
    auto* headers = static_cast<std::map<std::string, std::string>*>(out);
    if (line.starts_with("HTTP/"))
        headers->clear(); // a new answer (after "100 Continue")
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        // For a value made only of blanks the search gives npos, and npos + 1 wraps to 0, so the
        // value becomes empty.
        value.erase(value.find_last_not_of("\r\n ") + 1);
        (*headers)[name] = value;
    }
    return size * count;
}

} // namespace

Reply fetch(const std::string& method, const std::string& url,
            const std::vector<std::string>& headers, const std::string& body) {
    Reply reply;
    CURL* curl = curl_easy_init();
    curl_slist* list = nullptr;
    for (const auto& h : headers)
        list = curl_slist_append(list, h.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    // NOBODY also tells curl not to wait for the body a Content-Length announces, which merely
    // renaming the method to HEAD would not.
    if (method == "HEAD")
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    else
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, appendHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    // curl does not copy POSTFIELDS, so body has to live until the transfer ends. The explicit
    // size lets null bytes through, and an empty POST still goes out as a request with a
    // zero-length body.
    if (!body.empty() || method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    }
    if (const CURLcode rc = curl_easy_perform(curl); rc != CURLE_OK)
        reply.error = curl_easy_strerror(rc);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return reply;
}

RawConnection::RawConnection(std::uint16_t port) : fd_(testutil::connectLoopback(port)) {}

RawConnection::~RawConnection() {
    close();
}

void RawConnection::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void RawConnection::reset() {
    if (fd_ >= 0) {
        // Lingering switched on with a time of zero makes close() drop unsent data and send a
        // reset.
        const linger abort{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    close();
}

void RawConnection::finishSending() {
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_WR);
}

bool RawConnection::send(const std::string& data) {
    std::size_t done = 0;
    while (fd_ >= 0 && done < data.size()) {
        // The kernel may take only part of the data, so the loop goes on from done. MSG_NOSIGNAL
        // turns a broken connection into an error return instead of a SIGPIPE that would end the
        // test process.
        const ssize_t n = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return fd_ >= 0;
}

bool RawConnection::fill(std::chrono::steady_clock::time_point deadline) {
    return testutil::readSome(fd_, pending_, deadline) == testutil::ReadResult::Data;
}

// One deadline covers head and body together. On failure the bytes read so far stay in pending_.
std::string RawConnection::readAnswer(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::size_t end;
    while ((end = pending_.find("\r\n\r\n")) == std::string::npos)
        if (!fill(deadline))
            return {};
    std::size_t length = 0;
    std::string head = pending_.substr(0, end);
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // The search text is 17 characters long, so at + 17 is where the value starts; stoul skips the
    // space before the digits.
    if (auto at = lower.find("\r\ncontent-length:"); at != std::string::npos)
        length = std::stoul(lower.substr(at + 17));
    if (lower.find(" 304 ") != std::string::npos || lower.find(" 204 ") != std::string::npos)
        length = 0;
    // The 4 is the blank line's "\r\n\r\n". With the head ending at 100 and a length of 20, the
    // answer is complete at 124 bytes.
    while (pending_.size() < end + 4 + length)
        if (!fill(deadline))
            return {};
    std::string answer = pending_.substr(0, end + 4 + length);
    pending_.erase(0, end + 4 + length);
    return answer;
}

std::string RawConnection::readHead(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::size_t end;
    while ((end = pending_.find("\r\n\r\n")) == std::string::npos)
        if (!fill(deadline))
            return {};
    std::string head = pending_.substr(0, end + 4);
    pending_.erase(0, end + 4);
    return head;
}

std::string RawConnection::readUntilClosed(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Close and timeout both end this loop, and whatever had arrived is returned in either case.
    while (fill(deadline)) {
    }
    return std::exchange(pending_, {});
}

// Data that arrives while waiting is kept in pending_ for later reads. A connection closed on this
// side gives false, as the peer did not end it.
bool RawConnection::closedByPeer(std::chrono::milliseconds limit) {
    if (fd_ < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        switch (testutil::readSome(fd_, pending_, deadline)) {
        case testutil::ReadResult::Closed:
            return true;
        case testutil::ReadResult::TimedOut:
            return false;
        case testutil::ReadResult::Data:
            break;
        }
    }
}

int statusOf(const std::string& answer) {
    // "HTTP/1.1 " takes 9 characters and the code 3 more, hence the minimum of 12.
    if (!answer.starts_with("HTTP/1.1 ") || answer.size() < 12)
        return 0;
    return std::stoi(answer.substr(9, 3));
}

} // namespace reelvane::apitest

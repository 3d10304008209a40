/*
 * Small helpers from which the mock's channels build their answers: they decide whether a failure
 * switch applies, use up counted errors, and produce JSON, HTML, ids and encoded data. They keep
 * no state except the fallback id counter. `takeServerError` changes the caller's `Failures`, so
 * its caller must hold whatever lock guards them.
 */
#include "mock-gateway/answers.h"

#include "support/uuid.h"

#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fmt/format.h>

namespace reelvane::mockgateway {

using testutil::HttpReply;

bool applies(Steps steps, Step step) {
    if (steps == Steps::Both)
        return true;
    return (steps == Steps::Submit && step == Step::Submit) ||
           (steps == Steps::Query && step == Step::Query);
}

bool takeServerError(Failures& failures) {
    // Zero or less means none is pending, so the count stops at zero and later requests are
    // answered normally.
    if (failures.serverErrors <= 0)
        return false;
    --failures.serverErrors;
    return true;
}

HttpReply jsonAnswer(int status, const boost::json::value& body) {
    return HttpReply::json(status, boost::json::serialize(body));
}

HttpReply htmlPage() {
    return HttpReply::text(200, "<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html");
}

HttpReply notFound() {
    return HttpReply::json(404, R"({"error":"not found"})");
}

bool hasBearer(const testutil::HttpRequest& request, std::string_view key) {
    return request.header("Authorization") == "Bearer " + std::string(key);
}

std::string newJobId(std::string_view prefix) {
    std::string hex;
    if (auto uuid = newUuidV4()) {
        // A UUID is 32 hex digits and four dashes; without the dashes it has the same length as
        // the counter's zero-padded form below.
        hex = *uuid;
        std::erase(hex, '-');
    } else {
        // Ids need only be unique within one run of the mock.
        static std::atomic<std::uint64_t> counter{0};
        hex = fmt::format("{:032x}", ++counter);
    }
    return std::string(prefix) + hex;
}

std::int64_t unixSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::string base64(std::string_view bytes) {
    // Base64 turns each started group of three bytes into four characters, so 4 bytes need 4 * (6
    // / 3) = 8. OpenSSL also writes a closing NUL, which lands on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    out.resize(std::size_t(std::max(n, 0)));
    return out;
}

} // namespace reelvane::mockgateway

/*
 * Turns an event into the body, content type and headers of one webhook request, and computes the
 * signature of a body. render() picks the format: the notice text serves both ntfy and Discord,
 * while the JSON form is built field by field from the event. An event name that matches none of
 * the four known kinds is rendered as a test message in each of them. Nothing here keeps state, so
 * the result depends on the arguments alone.
 */
#include "webhook/payload.h"

#include "support/utf8.h"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace reelvane::webhook {

namespace json = boost::json;

namespace {

// Discord refuses a message over 2,000 characters; the prompt is what may be long.
constexpr std::size_t kLongestPromptChars = 500;

// An empty string means "not known" here, and receivers get null for it instead of "".
json::value textOrNull(const std::string& s) {
    return s.empty() ? json::value(nullptr) : json::value(s);
}

// The limit counts decoded characters, not bytes, so a Chinese prompt may keep as many characters
// as an English one. A prompt of 501 characters becomes its first 500 and an ellipsis; one of
// exactly 500 is unchanged.
std::string shortPrompt(const std::string& prompt) {
    if (utf8::length(prompt) <= kLongestPromptChars)
        return prompt;
    std::size_t pos = 0;
    // Each decode moves pos past one whole character, so the cut never falls inside a multi-byte
    // sequence.
    for (std::size_t n = 0; n < kLongestPromptChars && pos < prompt.size(); ++n)
        (void)utf8::decode(prompt, pos);
    return prompt.substr(0, pos) + "…";
}

// The name decides which keys appear, so a batch body has no task fields and a task body no
// counts. Within a kind the keys are fixed: a missing error or file is null, not left out.
json::object jsonBody(const Event& e, std::string_view time) {
    json::object o{{"event", e.name}, {"time", time}};
    if (e.name == kTaskCompleted || e.name == kTaskFailed) {
        o.emplace("taskId", e.taskId);
        o.emplace("status", e.status);
        o.emplace("prompt", e.prompt);
        o.emplace("provider", e.provider);
        o.emplace("model", e.model);
        o.emplace("error", textOrNull(e.error));
        o.emplace("localFile", textOrNull(e.localFile));
    } else if (e.name == kBatchEnded) {
        o.emplace("batchId", e.batchId);
        o.emplace("total", e.total);
        o.emplace("completed", e.completed);
        o.emplace("failed", e.failed);
        o.emplace("cancelled", e.cancelled);
    } else if (e.name == kQueuePaused) {
        o.emplace("reason", textOrNull(e.reason));
    } else {
        o.emplace("message", "Reelvane 测试消息");
    }
    return o;
}

// Header values stay ASCII: not every receiver reads other bytes there.
std::string_view titleOf(const Event& e) {
    if (e.name == kTaskCompleted)
        return "Reelvane: task completed";
    if (e.name == kTaskFailed)
        return "Reelvane: task failed";
    if (e.name == kBatchEnded)
        return "Reelvane: batch ended";
    if (e.name == kQueuePaused)
        return "Reelvane: queue paused";
    return "Reelvane: test";
}

// A batch end has no tag of its own and shares the last one with the test message.
std::string_view tagsOf(const Event& e) {
    if (e.name == kTaskCompleted)
        return "white_check_mark";
    if (e.name == kTaskFailed)
        return "x";
    if (e.name == kQueuePaused)
        return "pause_button";
    return "clapper";
}

std::string noticeText(const Event& e) {
    if (e.name == kTaskCompleted) {
        std::string text = fmt::format("任务已完成：{}\n{} / {}", shortPrompt(e.prompt), e.provider, e.model);
        if (!e.localFile.empty())
            text += fmt::format("\n文件：{}", e.localFile);
        return text;
    }
    if (e.name == kTaskFailed)
        return fmt::format("任务失败：{}\n{} / {}\n原因：{}", shortPrompt(e.prompt), e.provider,
                           e.model, e.error.empty() ? "未知" : e.error);
    if (e.name == kBatchEnded) {
        std::string text =
            fmt::format("批量任务已结束：{} 个完成，{} 个失败", e.completed, e.failed);
        // Cancelled tasks are mentioned only when there are some; completed and failed counts are
        // shown even at zero.
        if (e.cancelled > 0)
            text += fmt::format("，{} 个已取消", e.cancelled);
        return text;
    }
    if (e.name == kQueuePaused)
        return e.reason.empty() ? std::string("队列已暂停") : fmt::format("队列已暂停：{}", e.reason);
    return "Reelvane 测试消息：此 Webhook 可以收到通知";
}

} // namespace

// Any format other than "ntfy" and "discord" gets the JSON body. Only that body carries the time.
Payload render(const Event& event, std::string_view format, std::string_view time) {
    if (format == "ntfy")
        return {noticeText(event),
                "text/plain; charset=utf-8",
                {{"Title", std::string(titleOf(event))}, {"Tags", std::string(tagsOf(event))}}};
    if (format == "discord")
        return {json::serialize(json::object{{"username", "Reelvane"}, {"content", noticeText(event)}}),
                "application/json",
                {}};
    return {json::serialize(jsonBody(event, time)), "application/json", {}};
}

// The digest covers the exact bytes of the body, so the body must be sent as it was signed;
// serializing it again could change the result.
std::string signature(std::string_view secret, std::string_view body) {
    // The buffer fits the largest digest OpenSSL has. SHA-256 fills 32 bytes of it, and length
    // says so, which makes the result 7 + 64 = 71 characters.
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret.data(), int(secret.size()),
         reinterpret_cast<const unsigned char*>(body.data()), body.size(), mac, &length);
    std::string out = "sha256=";
    // Two digits per byte keep the leading zero: 10 is written as "0a".
    for (unsigned int i = 0; i < length; ++i)
        out += fmt::format("{:02x}", mac[i]);
    return out;
}

} // namespace reelvane::webhook

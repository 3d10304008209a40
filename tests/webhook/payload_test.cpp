/*
 * Pins down what a webhook sends and where it may be sent: the content type, body and headers that
 * render gives for a format, the digest from signature, and the URLs that checkAddress takes or
 * refuses. Each test builds its own input, so they can run in any order.
 */
#include "webhook/address_check.h"
#include "webhook/payload.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <string>

namespace reelvane::webhook {
namespace {

namespace json = boost::json;

Event completedTask() {
    return Event{.name = std::string(kTaskCompleted),
                 .taskId = "t-1",
                 .status = "completed",
                 .prompt = "海边的日落",
                 .provider = "sora2z",
                 .model = "sora-2-all",
                 .localFile = "/videos/t-1.mp4"};
}

// Both sides are parsed before they are compared, so member order and spacing do not matter, but
// an extra or absent member does. The event leaves its error unset, and that must still appear as
// null.
TEST(WebhookPayload, JsonCarriesTheTaskFieldsWithNullForWhatIsMissing) {
    const Payload p = render(completedTask(), "json", "2026-01-05T10:00:00Z");
    EXPECT_EQ(p.contentType, "application/json");
    const json::value body = json::parse(p.body);
    EXPECT_EQ(body, json::parse(R"({"event":"task_completed","time":"2026-01-05T10:00:00Z",
        "taskId":"t-1","status":"completed","prompt":"海边的日落","provider":"sora2z",
        "model":"sora-2-all","error":null,"localFile":"/videos/t-1.mp4"})"));
}

TEST(WebhookPayload, EachFormatHasItsOwnBody) {
    const Event failed{.name = std::string(kTaskFailed), .prompt = "p", .error = "内容违规"};
    const Payload ntfy = render(failed, "ntfy", "t");
    EXPECT_EQ(ntfy.contentType, "text/plain; charset=utf-8");
    EXPECT_NE(ntfy.body.find("原因：内容违规"), std::string::npos) << ntfy.body;
    const std::pair<std::string, std::string> title{"Title", "Reelvane: task failed"};
    // Reading the front makes the position part of the check: the title has to be the first
    // header.
    EXPECT_EQ(ntfy.headers.front(), title);

    const Event batch{.name = std::string(kBatchEnded), .completed = 3, .failed = 1};
    const json::value discord = json::parse(render(batch, "discord", "t").body);
    EXPECT_EQ(discord.at("content"), "批量任务已结束：3 个完成，1 个失败");
    // The count has to be a JSON number; the text "3" would not compare equal.
    EXPECT_EQ(json::parse(render(batch, "json", "t").body).at("completed"), 3);
}

// The key comes first and the message second; swapped, they give another digest. The result is the
// prefix and 64 lower-case hex digits.
TEST(WebhookPayload, SignatureIsTheHexHmacSha256OfTheBody) {
    // RFC 4231, test case 2.
    EXPECT_EQ(signature("Jefe", "what do ya want for nothing?"),
              "sha256=5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(WebhookAddress, RefusesWhatCannotOrMustNotBeATarget) {
    // Stands for the ports the program listens on. Port 9000 is not among them, so that loopback
    // URL is accepted while the same kind of host on 8080 is refused.
    const std::vector<int> own{8080};
    struct Case {
        std::string url;
        std::string refusal; // empty: accepted
    } cases[] = {
        {"https://ntfy.example.com/reelvane", ""},
        {"http://127.0.0.1:9000/hook", ""},
        {"http://localhost:8080/settings", "指向本程序自身"},
        {"http://127.0.0.2:8080/", "指向本程序自身"},
        {"http://[::1]:8080/", "指向本程序自身"},
        {"http://LOCALHOST.:8080/", "指向本程序自身"},
        {"http://0.0.0.0:8080/", "指向本程序自身"},
        {"ftp://example.com/x", "只支持 http"},
        {"example.com/hook", "只支持 http"},
        {"https://example.com/" + std::string(2048, 'a'), "地址过长"},
    };
    for (const auto& c : cases) {
        const Status st = checkAddress(c.url, own);
        // The streamed error text is evaluated only when the expectation fails, which is when st
        // holds an error. The other branch tests !st first for the same reason.
        if (c.refusal.empty())
            EXPECT_TRUE(st) << c.url << ": " << st.error().text;
        else
            EXPECT_TRUE(!st && st.error().text.find(c.refusal) != std::string::npos) << c.url;
    }
    // Port 80 is the program's own only when it listens there.
    EXPECT_TRUE(checkAddress("http://localhost/", own));
    // The URL names no port, so the 80 implied by http has to be what is compared with the list.
    EXPECT_FALSE(checkAddress("http://localhost/", {80}));
    EXPECT_EQ(originOf("https://discord.com/api/webhooks/1/secret-token?x=1"), "https://discord.com");
}

} // namespace
} // namespace reelvane::webhook

/*
 * Connects WebSocket clients to a live server and checks that text published on an in-process bus
 * reaches them, and that closed, silent or stuck clients are dropped without harm to the rest. The
 * handler's broadcaster takes a message from the bus and passes it to the clients that
 * ClientCount() counts. A client can be upgraded a moment before it is counted, so tests wait for
 * the count before they publish; a message sent earlier could miss it.
 */
#include "api/handler/ws_handler.h"
#include "eventbus/channel_bus.h"
#include "server_fixture.h"
#include "testsupport/ws_client.h"

namespace reelvane::apitest {
namespace {

using namespace std::chrono_literals;

class WebSocketTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        // The log exists before the handler, so it also takes lines written while the handler is
        // set up.
        log_ = std::make_unique<LogFile>();
        bus_ = eventbus::NewChannelBus();
        ws_ = api::handler::NewWSHandler(bus_);
    }
    void TearDown() override {
        // The order matters: the server stops first so no new client arrives, then closing the bus
        // ends the broadcaster, and the handler is released after that. The log goes last to catch
        // their final lines.
        ServerFixture::TearDown();
        bus_->Close();
        ws_.reset();
        log_.reset();
    }
    // Kept out of SetUp so that a test can choose its options before the server starts.
    void start(api::ServerOptions options = {}) {
        startServer([this](api::RouteHandlers& h) { h.webSocket = ws_; }, options);
    }
    std::unique_ptr<WsClient> connect(const std::string& target = "/ws") {
        auto c = std::make_unique<WsClient>(port(), target);
        // ASSERT_TRUE works just in functions that return void, so a failed upgrade is recorded
        // here and the client is returned anyway.
        EXPECT_TRUE(c->upgraded()) << c->answer();
        return c;
    }

    std::unique_ptr<LogFile> log_;
    std::shared_ptr<eventbus::ChannelBus> bus_;
    std::shared_ptr<api::handler::WSHandler> ws_;
};

const std::string kUpdate =
    R"({"type":"task_update","data":{"id":"t1","status":"processing","progress":40,"downloadStatus":"pending","updatedAt":"2026-01-10T10:31:49+08:00"}})";

TEST_F(WebSocketTest, EveryClientGetsEveryUpdateUnchanged) {
    start();
    auto a = connect("/ws?api_key=key-a");
    auto b = connect("/ws");
    ASSERT_TRUE(eventually([&] { return ws_->ClientCount() == 2; }));
    EXPECT_TRUE(log_->contains("level=INFO msg=\"WebSocket 客户端已连接\" clients=1"));
    EXPECT_TRUE(log_->contains("level=INFO msg=\"WebSocket 客户端已连接\" clients=2"));

    bus_->Publish(kUpdate);
    // Not JSON: the handler has to forward text without parsing it, and in the order of
    // publishing.
    bus_->Publish(std::string("second"));
    for (auto* c : {a.get(), b.get()}) {
        EXPECT_EQ(c->receive(), kUpdate);
        EXPECT_EQ(c->receive(), "second");
    }
}

TEST_F(WebSocketTest, WhatClientsSendIsIgnored) {
    start();
    auto a = connect();
    ASSERT_TRUE(eventually([&] { return ws_->ClientCount() == 1; }));
    ASSERT_TRUE(a->sendText("hello"));
    // Above 65,535 bytes a frame needs the 64-bit length field, so this exercises the largest
    // header form.
    ASSERT_TRUE(a->sendText(std::string(100000, 'z')));
    bus_->Publish(kUpdate);
    EXPECT_EQ(a->receive(), kUpdate);
    EXPECT_EQ(ws_->ClientCount(), 1u);
}

TEST_F(WebSocketTest, SilentClientsArePingedAndDroppedWhenTheyDoNotAnswer) {
    api::ServerOptions options;
    options.webSocketIdleLimit = 600ms;
    start(options);
    auto answering = connect();
    auto silent = connect();
    ASSERT_TRUE(eventually([&] { return ws_->ClientCount() == 2; }));
    // Two seconds cover three idle limits of 600 ms. Nobody reads from `silent` in that time, so
    // its pings stay unanswered.
    EXPECT_FALSE(answering->receive(2s)); // waiting answers the pings
    EXPECT_EQ(ws_->ClientCount(), 1u);
    EXPECT_TRUE(silent->waitClosed(2s));
    bus_->Publish(kUpdate);
    EXPECT_EQ(answering->receive(), kUpdate);
}

TEST_F(WebSocketTest, ClosingClientLeavesTheSet) {
    start();
    auto a = connect();
    auto b = connect();
    ASSERT_TRUE(eventually([&] { return ws_->ClientCount() == 2; }));
    a->close();
    ASSERT_TRUE(eventually([&] { return ws_->ClientCount() == 1; }));
    // The count in the line is taken after the removal. The line may follow the change of the
    // count, so it gets its own wait.
    EXPECT_TRUE(eventually(
        [&] { return log_->contains("level=INFO msg=\"WebSocket 客户端已断开\" clients=1"); }));
    bus_->Publish(kUpdate);
    EXPECT_EQ(b->receive(), kUpdate);
}

TEST_F(WebSocketTest, PlainRequestIsRefused) {
    start();
    const Reply r = call("GET", "/ws");
    EXPECT_EQ(r.status, 400);
    // Read before the next request, which could add lines of its own and change what comes last.
    const auto lines = log_->lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().starts_with("level=ERROR msg=\"WebSocket 升级失败\" error="))
        << lines.back();
    EXPECT_EQ(ws_->ClientCount(), 0u);
    // This one carries the upgrade headers, so the foreign Origin is the reason for the refusal.
    EXPECT_EQ(call("GET", "/ws",
                   {"Origin: http://evil.example", "Connection: Upgrade", "Upgrade: websocket",
                    "Sec-WebSocket-Version: 13", "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ=="})
                  .status,
              403);
}

TEST_F(WebSocketTest, ClientThatStopsReadingIsDroppedWithoutHoldingUpTheOthers) {
    api::ServerOptions options;
    options.webSocketWriteLimit = 500ms;
    start(options);
    WsClient stuck(port(), "/ws", {}, 4096); // connects, then never reads
    ASSERT_TRUE(stuck.upgraded());
    auto good = connect();
    ASSERT_TRUE(eventually([&] { return ws_->ClientCount() == 2; }));

    // Each update is waited for by the reading client before the next is published, so none
    // is lost to the bus's inbox limit; the stuck client's buffers fill up meanwhile.
    const std::string payload(256 * 1024, 'p');
    int sent = 0;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Ends once a client has been dropped or after 20 s; the check after the loop tells which.
    while (ws_->ClientCount() == 2 && std::chrono::steady_clock::now() < deadline) {
        // The number in front makes each message different, so a lost or repeated one fails the
        // comparison.
        const std::string message = std::to_string(sent++) + payload;
        const auto before = std::chrono::steady_clock::now();
        bus_->Publish(message);
        ASSERT_EQ(good->receive(), message);
        // Below the write limit of 500 ms: a broadcast that waited for the stuck client to time
        // out would exceed this.
        EXPECT_LT(std::chrono::steady_clock::now() - before, 400ms) << "message " << sent;
    }
    ASSERT_EQ(ws_->ClientCount(), 1u);
    EXPECT_TRUE(eventually([&] {
        for (const auto& l : log_->lines())
            if (l.starts_with("level=WARN msg=\"WebSocket 发送失败\" error="))
                return true;
        return false;
    }));
    bus_->Publish(kUpdate);
    EXPECT_EQ(good->receive(), kUpdate);
}

TEST_F(WebSocketTest, StopClosesWebSockets) {
    start();
    auto a = connect();
    ASSERT_TRUE(eventually([&] { return ws_->ClientCount() == 1; }));
    server_->Stop();
    EXPECT_TRUE(a->waitClosed(3s));
    // Checked without waiting: once the client sees the close, it must already be out of the set.
    EXPECT_EQ(ws_->ClientCount(), 0u);
    EXPECT_TRUE(log_->contains("level=INFO msg=\"WebSocket 客户端已断开\" clients=0"));
}

TEST_F(WebSocketTest, BroadcasterEndsWhenTheBusCloses) {
    start();
    // No client is connected, so the one subscriber is the handler itself; it takes messages once
    // and shares them out.
    EXPECT_EQ(bus_->SubscriberCount(), 1u);
    bus_->Close();
    ws_.reset(); // joins the broadcaster; would hang if it had not ended
    SUCCEED();
}

} // namespace
} // namespace reelvane::apitest

// The settings, defaults and open-folder routes, and config.yaml after saves.

#include "handler_fixture.h"

#include "api/handler/settings_handler.h"
#include "app/demo_mode.h"
#include "config/config_store.h"
#include "config/paths.h"
#include "support/utf8.h"

#include <boost/json.hpp>

#include <filesystem>
#include <thread>

using namespace reelvane;
using namespace reelvane::testutil;
namespace json = boost::json;
namespace fs = std::filesystem;

namespace {

const std::string kLongKey = "sk-ABCDEFGHIJKLMNwxyz"; // 21 bytes

// Calls the handler directly and puts a callback in the file manager's place, which records each
// path and answers with `revealResult_`.
class SettingsRoutes : public HandlerFixture {
protected:
    // Has to come first in a test, as `handler_` is null until then. `edit` shapes the stored
    // settings before the handler is built on them.
    void start(const std::function<void(config::Config&)>& edit = {}) {
        startProgram(edit);
        // The callback reads `revealResult_` when it is called, so a test can switch to a failure
        // after the handler exists.
        handler_ = api::handler::NewSettingsHandler(c_.settings, [this](const std::string& path) {
            revealed_.push_back(path);
            return revealResult_;
        });
    }

    api::Response save(const std::string& body) {
        auto req = makeRequest(body);
        return handler_->Save(req);
    }

    json::object get() {
        auto req = makeRequest();
        auto res = handler_->Get(req);
        EXPECT_EQ(res.status, 200);
        return bodyJson(res).as_object();
    }

    // config.yaml as it is on disk now, read back over the defaults.
    config::Config written() {
        auto cfg = config::fromYaml(readFile(config::ConfigPath()));
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. After a
        // failure the caller goes on with default settings.
        EXPECT_TRUE(cfg) << (cfg ? "" : cfg.error().text);
        return cfg ? *cfg : config::Config{};
    }

    std::shared_ptr<api::handler::SettingsHandler> handler_;
    std::vector<std::string> revealed_;
    // Success unless a test sets an error.
    Status revealResult_;
};

} // namespace

// Up to eight characters become four stars alone. From nine on, the first and last four stay
// around the stars: `123456789` gives `1234****6789`, with the 5 gone.
TEST(KeyMasking, ShowsAtMostTheEndsOfLongKeys) {
    const struct {
        std::string key, masked;
    } cases[] = {
        {"", ""},
        {"a", "****"},
        {"12345678", "****"},
        {"123456789", "1234****6789"},
        {"sk-0123456789", "sk-0****6789"},
        {"sk-0123456789abcdefXYZ", "sk-0****fXYZ"},
        {"sk-ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789wxy", "sk-A****9wxy"},
        // Characters, not bytes, are counted and kept.
        {"密钥一二三四五六", "****"},
        {"密钥一二三四五六七", "密钥一二****四五六七"},
        {"sk-密0123456789ab钥xyz", "sk-密****钥xyz"},
        {"abc\u00e9defgh\U0001F600ij", "abc\u00e9****h\U0001F600ij"},
    };
    for (const auto& c : cases) {
        const auto masked = api::handler::maskAPIKey(c.key);
        EXPECT_EQ(masked, c.masked) << c.key;
        // A cut in the middle of a multi-byte character would leave broken UTF-8, which could not
        // be sent as JSON text.
        EXPECT_TRUE(utf8::isValid(masked)) << c.key;
        // An empty key masks to an empty text, which has no stars to recognise.
        if (!c.key.empty()) {
            EXPECT_TRUE(api::handler::isMasked(masked)) << c.key;
        }
    }
    // Near misses have to count as plain keys, since a key taken for a masked one is not stored.
    // `abc****` has three characters before the stars and `ab****cdef` two; 密钥****abcd also has
    // two, though they fill six bytes.
    for (const char* plain :
         {"abc", "abcdefgh", "abc****", "ab****cdef", "sk-new-key-0123", "密钥****abcd"})
        EXPECT_FALSE(api::handler::isMasked(plain)) << plain;
}

TEST_F(SettingsRoutes, GetShowsEveryKeyWithSecretsMasked) {
    start([](config::Config& cfg) {
        cfg.MKey = kLongKey;
        cfg.ZKey = "12345678";
        cfg.LLMAPIKey = "";
        cfg.LLMBaseURL = "https://llm.example/v1";
        cfg.ServerPort = 9090;
        cfg.PollIntervalSec = 15;
        cfg.Header.reset();
    });
    auto s = get();
    std::vector<std::string> keys;
    for (const auto& kv : s)
        keys.emplace_back(kv.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"mKey", "zKey", "llmBaseUrl", "llmApiKey", "videoDir",
                                        "thumbDir", "imageDir", "serverPort", "pollIntervalSec",
                                        "providers", "header", "defaults", "notifications", "webhooks"}));
    EXPECT_EQ(s.at("mKey"), "sk-A****wxyz");
    EXPECT_EQ(s.at("zKey"), "****");
    EXPECT_EQ(s.at("llmApiKey"), "");
    EXPECT_EQ(s.at("llmBaseUrl"), "https://llm.example/v1");
    EXPECT_EQ(s.at("videoDir"), json::value((*dir_ / "data/videos").string()));
    EXPECT_EQ(s.at("serverPort"), 9090);
    EXPECT_EQ(s.at("pollIntervalSec"), 15);
    EXPECT_EQ(s.at("providers").as_object().size(), 4u);
    EXPECT_TRUE(s.at("header").is_null());
    EXPECT_EQ(s.at("defaults"),
              json::parse(R"({"provider":"sora2z","model":"sora-2-all","aspectRatio":"9:16"})"));
    EXPECT_EQ(get().at("mKey"), "sk-A****wxyz") << "a read changes nothing";
}

TEST_F(SettingsRoutes, MaskedEchoKeepsTheStoredKeyAndNewKeysReplaceIt) {
    start([](config::Config& cfg) {
        cfg.MKey = kLongKey;
        cfg.ZKey = "short";
        cfg.LLMAPIKey = "llm-secret-key-0001";
    });
    auto echo = get();
    // The page sends back what it was shown, so a masked value must mean "unchanged"; otherwise
    // `sk-A****wxyz` would overwrite the real key. The empty `llmApiKey` likewise leaves the
    // stored key alone.
    auto res = save(json::serialize(
        json::object{{"mKey", echo.at("mKey")}, {"zKey", echo.at("zKey")}, {"llmApiKey", ""}}));
    ASSERT_EQ(res.status, 200);
    EXPECT_EQ(res.body, R"({"success":true,"message":"配置已保存"})");
    EXPECT_EQ(settings().MKey, kLongKey);
    EXPECT_EQ(settings().ZKey, "short");
    EXPECT_EQ(settings().LLMAPIKey, "llm-secret-key-0001");

    // `abcd****` also leaves the stored key in place, though nothing follows its stars. The other
    // two are real values and are taken, even one as short as `z2`.
    ASSERT_EQ(save(R"({"mKey":"sk-NEW-0123456789-abc","zKey":"z2","llmApiKey":"abcd****"})").status,
              200);
    EXPECT_EQ(settings().MKey, "sk-NEW-0123456789-abc");
    EXPECT_EQ(settings().ZKey, "z2");
    EXPECT_EQ(settings().LLMAPIKey, "llm-secret-key-0001");
    EXPECT_EQ(written().MKey, "sk-NEW-0123456789-abc");
    EXPECT_EQ(written().ZKey, "z2");
    // Mode 0600: the keys stand in the file in clear, so the group and other users get no access.
    EXPECT_EQ(fs::status(config::ConfigPath()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SettingsRoutes, EmptyAndNonPositiveValuesKeepTheStoredOnes) {
    start([](config::Config& cfg) { cfg.LLMBaseURL = "https://llm.example"; });
    const auto before = settings();
    // All of these but `llmBaseUrl` mean "not given": zero or negative numbers, null, and empty
    // folders or keys. The save still answers 200.
    ASSERT_EQ(save(R"({"serverPort":0,"pollIntervalSec":-5,"videoDir":"","thumbDir":null,
                       "llmBaseUrl":"","mKey":""})")
                  .status,
              200);
    auto after = settings();
    EXPECT_EQ(after.ServerPort, before.ServerPort);
    EXPECT_EQ(after.PollIntervalSec, before.PollIntervalSec);
    EXPECT_EQ(after.VideoDir, before.VideoDir);
    EXPECT_EQ(after.ThumbDir, before.ThumbDir);
    EXPECT_EQ(after.MKey, before.MKey);
    EXPECT_EQ(after.LLMBaseURL, "") << "the one field a save can clear";

    // The same fields with usable values do get through, so the checks above don't pass merely
    // because saves ignore them.
    ASSERT_EQ(save(R"({"serverPort":9191,"pollIntervalSec":5,"videoDir":"./clips"})").status, 200);
    EXPECT_EQ(written().ServerPort, 9191);
    EXPECT_EQ(written().PollIntervalSec, 5);
    EXPECT_EQ(written().VideoDir, "./clips") << "stored as given, resolved at the next start";
}

TEST_F(SettingsRoutes, NotificationsSwitchRoundTrips) {
    start();
    EXPECT_EQ(get().at("notifications"), true) << "on by default";
    // A sent false must be told apart from a field that was not sent, or the switch could never be
    // turned off.
    ASSERT_EQ(save(R"({"notifications":false})").status, 200);
    EXPECT_EQ(get().at("notifications"), false);
    EXPECT_FALSE(written().Notifications);
    ASSERT_EQ(save(R"({"pollIntervalSec":9,"notifications":null})").status, 200);
    EXPECT_FALSE(settings().Notifications) << "null leaves it as it is";
    // A text is refused and not converted to a switch value.
    EXPECT_EQ(save(R"({"notifications":"no"})").status, 400);
    ASSERT_EQ(save(R"({"notifications":true})").status, 200);
    EXPECT_TRUE(written().Notifications);
}

TEST_F(SettingsRoutes, APortAboveTheRangeIsRefusedAndNothingIsSaved) {
    start();
    const auto before = settings();
    const auto file = readFile(config::ConfigPath());
    // The second body also holds a valid key and folder. The bad port has to stop the whole save,
    // so neither of them may be taken.
    for (const char* body :
         {R"({"serverPort":65536})",
          R"({"mKey":"sk-new-key-0123456","serverPort":70000,"videoDir":"x"})"}) {
        auto res = save(body);
        EXPECT_EQ(res.status, 400) << body;
        EXPECT_TRUE(bodyJson(res).at("error").as_string().starts_with("端口号无效")) << res.body;
    }
    EXPECT_EQ(settings(), before);
    // Compared as text, so even a rewrite that changes only the layout would show.
    EXPECT_EQ(readFile(config::ConfigPath()), file);

    // 65535 is the highest port number there is, so the limit itself is still accepted.
    ASSERT_EQ(save(R"({"serverPort":65535})").status, 200);
    EXPECT_EQ(written().ServerPort, 65535);
}

TEST_F(SettingsRoutes, APollIntervalAboveAnHourIsRefusedAndNothingIsSaved) {
    start();
    const auto before = settings();
    const auto file = readFile(config::ConfigPath());
    for (const char* body : {R"({"pollIntervalSec":3601})", R"({"pollIntervalSec":2147483647,"videoDir":"x"})"}) {
        auto res = save(body);
        EXPECT_EQ(res.status, 400) << body;
        EXPECT_TRUE(bodyJson(res).at("error").as_string().starts_with("轮询间隔无效")) << res.body;
    }
    EXPECT_EQ(settings(), before);
    EXPECT_EQ(readFile(config::ConfigPath()), file);

    ASSERT_EQ(save(R"({"pollIntervalSec":3600})").status, 200);
    EXPECT_EQ(written().PollIntervalSec, 3600);
}

TEST_F(SettingsRoutes, TextsTheFileCannotHoldAreRefusedAndNothingIsSaved) {
    start();
    const auto before = settings();
    const auto file = readFile(config::ConfigPath());
    for (const char* body :
         {R"({"providers":{"a\u0000b":{"enabled":true}}})", R"({"mKey":"sk-\u0000-0123456789"})"}) {
        auto res = save(body);
        EXPECT_EQ(res.status, 400) << body;
        // Checked after each body, so a change can be traced to the one that caused it.
        EXPECT_EQ(settings(), before) << body;
    }
    EXPECT_EQ(readFile(config::ConfigPath()), file);
}

TEST_F(SettingsRoutes, ProviderEntriesAreReplacedWholeAndNeverRemoved) {
    start();
    const auto before = settings();
    ASSERT_EQ(
        save(R"({"providers":{"veo3m":{"enabled":false},"extra":{"enabled":true,"type":"video"}}})")
            .status,
        200);
    // The same checks run on the settings in memory and on those read back from disk, so the two
    // cannot drift apart unnoticed.
    for (const auto& cfg : {settings(), written()}) {
        ASSERT_TRUE(cfg.Providers);
        // Only `enabled: false` was sent, and the entry now equals a default one: nothing of the
        // old entry was merged in.
        EXPECT_EQ(cfg.Providers->at("veo3m"), config::ProviderConfig{});
        EXPECT_EQ(cfg.Providers->at("sora2m"), before.Providers->at("sora2m"));
        EXPECT_EQ(cfg.Providers->at("extra").Type, "video");
        // The four entries from the start plus `extra`; those the body did not name are still
        // there.
        EXPECT_EQ(cfg.Providers->size(), 5u);
    }
    // An empty object names no entry and therefore removes none.
    ASSERT_EQ(save(R"({"providers":{}})").status, 200);
    EXPECT_EQ(settings().Providers->size(), 5u);
}

TEST_F(SettingsRoutes, ProvidersCreateAMissingCatalogueAndHeaderIsReplacedWhole) {
    start([](config::Config& cfg) {
        cfg.Providers.reset();
        cfg.Header = config::HeaderConfig{"https://a", "官网", "https://qr"};
    });
    // `providers` is empty but present, which is enough to turn the missing catalogue into an
    // empty one.
    ASSERT_EQ(save(R"({"providers":{},"header":{"linkUrl":"https://b"}})").status, 200);
    auto cfg = settings();
    ASSERT_TRUE(cfg.Providers);
    EXPECT_TRUE(cfg.Providers->empty());
    EXPECT_EQ(cfg.Header, (config::HeaderConfig{"https://b", "", ""}));
    EXPECT_EQ(written().Header, cfg.Header);
}

TEST_F(SettingsRoutes, AnEmptySaveRewritesTheFileAndMakesMissingFolders) {
    start();
    // The file and one folder are removed while the body changes nothing, so writing and creating
    // them must not depend on a changed value.
    fs::remove(config::ConfigPath());
    fs::remove_all(*dir_ / "data/thumbnails");
    ASSERT_EQ(save("{}").status, 200);
    EXPECT_TRUE(fs::exists(config::ConfigPath()));
    EXPECT_EQ(written(), settings());
    EXPECT_TRUE(fs::is_directory(*dir_ / "data/thumbnails"));
}

TEST_F(SettingsRoutes, UndecodableBodiesChangeNothing) {
    start();
    const auto before = settings();
    const auto file = readFile(config::ConfigPath());
    // Nothing at all, cut-off JSON, and two bodies with one field of the wrong type. In the last
    // two the key is valid, but it must not be stored ahead of the error.
    for (const char* body : {"", "{", R"({"serverPort":"9000","mKey":"new-key-123456"})",
                             R"({"mKey":"new-key-123456","providers":{"x":{"models":"m"}}})"}) {
        auto res = save(body);
        EXPECT_EQ(res.status, 400) << body;
        EXPECT_FALSE(bodyJson(res).at("success").as_bool());
    }
    // An empty body has an error text of its own.
    EXPECT_EQ(bodyJson(save("")).at("error"), "EOF");
    EXPECT_EQ(settings(), before);
    EXPECT_EQ(readFile(config::ConfigPath()), file);
}

TEST_F(SettingsRoutes, WriteFailuresAre500AndTheNewValuesStayInUse) {
    start();
    // A folder where the file belongs cannot be replaced by the file.
    fs::remove(config::ConfigPath());
    fs::create_directory(config::ConfigPath());
    auto res = save(R"({"pollIntervalSec":7})");
    EXPECT_EQ(res.status, 500);
    EXPECT_TRUE(bodyJson(res).at("error").as_string().starts_with("保存配置失败: ")) << res.body;
    // The failed write does not roll back memory: the new interval is in use although the disk
    // does not have it.
    EXPECT_EQ(settings().PollIntervalSec, 7);
    // Clears the way for the file again, so that the next save gets past the write and fails at
    // the folders.
    fs::remove(config::ConfigPath());

    // A plain file in the place of a parent folder makes it impossible to create `images` below
    // it.
    writeFile(*dir_ / "blocker", "x");
    // The path goes into the JSON unescaped, so it must hold no quotes or backslashes.
    res = save(R"({"imageDir":")" + (*dir_ / "blocker/images").string() + R"("})");
    EXPECT_EQ(res.status, 500);
    EXPECT_TRUE(bodyJson(res).at("error").as_string().starts_with("创建目录失败: ")) << res.body;
    EXPECT_EQ(written().ImageDir, (*dir_ / "blocker/images").string())
        << "the file is written before the folders are made";
}

TEST_F(SettingsRoutes, ConcurrentSavesLeaveTheFileAsTheLastPublishedSettings) {
    start();
    std::vector<std::jthread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([this, t] {
            // Each save sends a value of its own, `t * 100 + i`: writer 2 sends 203 on its third
            // turn. A file left behind by an older save would therefore differ from memory.
            // Counting starts at 1 because writer 0 would otherwise send 0, which a save ignores.
            for (int i = 1; i <= 10; ++i) {
                auto res = save(R"({"pollIntervalSec":)" + std::to_string(t * 100 + i) + "}");
                EXPECT_EQ(res.status, 200);
                (void)get();
            }
        });
    // Destroying a jthread joins it, so all saves are over before the file is compared.
    writers.clear();
    EXPECT_EQ(written(), settings());
}

// A demo run lays the stand-in gateway over the user's settings: everything that reads the
// settings sees it, while the page and config.yaml keep the user's own values through saves.
TEST_F(SettingsRoutes, DemoOverrideIsUsedButNeverShownOrSaved) {
    // Some values are set and some empty, so a demo value that slips into either kind of field
    // would show in the later checks.
    start([](config::Config& cfg) {
        cfg.MKey = kLongKey;
        cfg.ZKey.clear();
        cfg.MBaseURL = "https://m.example";
        cfg.ZBaseURL.clear();
        cfg.ImageHosting = config::ImageHostingConfig{false, "https://img.example/upload"};
    });
    const app::DemoGateway gateway{"http://127.0.0.1:1",
                                   "http://127.0.0.1:1/m",
                                   "http://127.0.0.1:1/z",
                                   "http://127.0.0.1:1/imagehost/upload",
                                   "demo-m-key",
                                   "demo-z-key",
                                   nullptr};
    // The new store starts from the user's own settings and lays the override on top. From here on
    // the test reads `store`, because the handler no longer works on `c_.settings`.
    auto store =
        std::make_shared<config::ConfigStore>(*c_.settings->saved(), app::demoOverride(gateway));
    // No folder is opened in this test, so an empty callback will do.
    handler_ = api::handler::NewSettingsHandler(store, {});

    // Run before and after the save, because publishing new settings must lay the override over
    // them again.
    auto expectDemo = [&](const config::Config& cfg) {
        EXPECT_EQ(cfg.MKey, "demo-m-key");
        EXPECT_EQ(cfg.ZKey, "demo-z-key");
        EXPECT_EQ(cfg.MBaseURL, gateway.mBaseUrl);
        EXPECT_EQ(cfg.ZBaseURL, gateway.zBaseUrl);
        EXPECT_EQ(cfg.ImageHosting, (config::ImageHostingConfig{true, gateway.imageHostUrl}));
        EXPECT_TRUE(cfg.IsConfigured());
    };
    // `snapshot()` gives the settings in use, with the override applied, while `saved()` gives the
    // user's own.
    expectDemo(*store->snapshot());
    auto shown = get();
    EXPECT_EQ(shown.at("demo"), true);
    EXPECT_EQ(shown.at("mKey"), "sk-A****wxyz");
    // The user has no such key, and the reply says so even though `demo-z-key` is in use.
    EXPECT_EQ(shown.at("zKey"), "");

    // Sets a key that the override covers and an interval that it does not. Both belong in the
    // file, but only the interval changes what is in use.
    ASSERT_EQ(save(R"({"zKey":"sk-user-z-0123456","pollIntervalSec":7})").status, 200);
    const auto file = readFile(config::ConfigPath());
    // The raw text is searched, so a demo address or key is caught in whatever field it landed.
    EXPECT_EQ(file.find("127.0.0.1:1"), std::string::npos) << file;
    EXPECT_EQ(file.find("demo-"), std::string::npos) << file;
    const auto kept = written();
    EXPECT_EQ(kept.MKey, kLongKey);
    EXPECT_EQ(kept.ZKey, "sk-user-z-0123456");
    EXPECT_EQ(kept.MBaseURL, "https://m.example");
    EXPECT_EQ(kept.ZBaseURL, "");
    EXPECT_EQ(kept.ImageHosting, (config::ImageHostingConfig{false, "https://img.example/upload"}));
    EXPECT_EQ(kept.PollIntervalSec, 7);

    expectDemo(*store->snapshot());
    EXPECT_EQ(store->snapshot()->PollIntervalSec, 7) << "the saved change is in use too";
    EXPECT_EQ(store->saved()->ZKey, "sk-user-z-0123456");
    // Masked from the user's new key `sk-user-z-0123456`, not from the demo key.
    EXPECT_EQ(get().at("zKey"), "sk-u****3456");
}

TEST_F(SettingsRoutes, ConfiguredAndDefaults) {
    start([](config::Config& cfg) {
        cfg.MKey.clear();
        cfg.ZKey.clear();
        cfg.Defaults.reset();
    });
    auto req = makeRequest();
    EXPECT_EQ(handler_->IsConfigured(req).body, R"({"configured":false})");
    // With no defaults stored, the reply still names a provider, model and aspect ratio.
    EXPECT_EQ(handler_->GetDefaults(req).body,
              R"({"provider":"sora2z","model":"sora-2-all","aspectRatio":"9:16"})");
    // One key is enough to count as configured, and a single space is not an empty key.
    ASSERT_EQ(save(R"({"zKey":" "})").status, 200);
    EXPECT_EQ(handler_->IsConfigured(req).body, R"({"configured":true})");

    (void)c_.settings->update([](config::Config& cfg) -> Status {
        // Changed through the store, past the handler, which must still answer with the new
        // values: it reads the current settings on each request.
        cfg.Defaults = config::DefaultsConfig{"veo3m", "veo3.1-fast", "16:9"};
        return {};
    });
    EXPECT_EQ(handler_->GetDefaults(req).body,
              R"({"provider":"veo3m","model":"veo3.1-fast","aspectRatio":"16:9"})");
}

TEST_F(SettingsRoutes, OpenFolderNeedsAPathAndReportsTheFileManager) {
    start();
    for (const char* body : {"", "{}", R"({"filePath":""})", R"({"filePath":3})", "[1]"}) {
        auto req = makeRequest(body);
        auto res = handler_->OpenFolder(req);
        EXPECT_EQ(res.status, 400) << body;
        EXPECT_EQ(res.body, R"({"success":false,"error":"文件路径不能为空"})") << body;
    }
    EXPECT_TRUE(revealed_.empty());

    auto req = makeRequest(R"({"filePath":"/videos/a b.mp4"})");
    auto res = handler_->OpenFolder(req);
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(res.body, R"({"success":true})");
    EXPECT_EQ(revealed_, std::vector<std::string>{"/videos/a b.mp4"});

    revealResult_ = fail("no handler for folders");
    res = handler_->OpenFolder(req);
    EXPECT_EQ(res.status, 500);
    EXPECT_EQ(res.body,
              R"({"success":false,"error":"无法在文件管理器中显示该文件: no handler for folders"})");
}

namespace {

TEST_F(SettingsRoutes, WebhooksAreStoredWithIdsAndShownWithTheirSecretMasked) {
    start([](config::Config& cfg) { cfg.ServerPort = 18080; });
    const auto saved = save(R"({"webhooks":[{"url":"https://ntfy.example.com/reelvane",
        "events":["task_completed","queue_paused"],"format":"ntfy","secret":"webhook-secret-1234"}]})");
    ASSERT_EQ(saved.status, 200) << saved.body;
    const auto shown = get().at("webhooks").as_array();
    ASSERT_EQ(shown.size(), 1u);
    const auto id = std::string(shown[0].at("id").as_string());
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(shown[0].at("secret"), "webh****1234");
    EXPECT_EQ(written().Webhooks.at(0).Secret, "webhook-secret-1234");

    // The page sends the masked secret back: the stored one stays; a cleared one goes.
    json::object echo = shown[0].as_object();
    echo["format"] = "json";
    ASSERT_EQ(save(json::serialize(json::object{{"webhooks", json::array{echo}}})).status, 200);
    EXPECT_EQ(written().Webhooks.at(0).Secret, "webhook-secret-1234");
    EXPECT_EQ(written().Webhooks.at(0).ID, id);
    EXPECT_EQ(written().Webhooks.at(0).Format, "json");
    echo["secret"] = "";
    ASSERT_EQ(save(json::serialize(json::object{{"webhooks", json::array{echo}}})).status, 200);
    EXPECT_EQ(written().Webhooks.at(0).Secret, "");
}

TEST_F(SettingsRoutes, BadWebhooksAreRefusedWithTheReasonAndChangeNothing) {
    start([](config::Config& cfg) { cfg.ServerPort = 18080; });
    const std::string eleven = [] {
        json::array list;
        for (int i = 0; i < 11; ++i)
            list.push_back(json::object{{"url", "https://example.com/" + std::to_string(i)}});
        return json::serialize(json::object{{"webhooks", list}});
    }();
    struct Case {
        std::string body, reason;
    } cases[] = {
        {eleven, "Webhook 最多 10 个"},
        {R"({"webhooks":[{"url":"https://a.example"},{"url":"http://localhost:18080/settings"}]})",
         "Webhook 第 2 个: 地址指向本程序自身"},
        {R"({"webhooks":[{"url":"file:///etc/passwd"}]})", "只支持 http"},
        {R"({"webhooks":[{"url":"https://a.example/)" + std::string(2048, 'x') + R"("}]})", "地址过长"},
        {R"({"webhooks":[{"url":"https://a.example","events":["task_started"]}]})", "未知的事件: task_started"},
        {R"({"webhooks":[{"url":"https://a.example","format":"slack"}]})", "未知的格式: slack"},
        {R"({"webhooks":{"url":"https://a.example"}})", "expected array"},
    };
    for (const auto& c : cases) {
        const auto res = save(c.body);
        EXPECT_EQ(res.status, 400);
        EXPECT_NE(res.body.find(c.reason), std::string::npos) << res.body;
    }
    EXPECT_TRUE(written().Webhooks.empty());
}

} // namespace

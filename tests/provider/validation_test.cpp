/*
 * Checks how four providers validate request parameters and which names, types and HTTP client
 * settings they report. A table of requests runs through makeProvider and ValidateParams, with the
 * configuration optionally edited first, and the whole error list is compared in order. Another
 * test edits the shared store after construction, to show that validation follows the current
 * settings. The last test pins the client settings, including an override passed at construction.
 */
#include "gateway_fixture.h"
#include "provider/geminiimg/geminiimg.h"
#include "provider/sora2/sora2.h"
#include "provider/sora2z/sora2z.h"
#include "provider/veo3m/veo3m.h"

#include <gtest/gtest.h>

namespace reelvane::provider {
namespace {

using testing::settingsFor;

// Any name other than the three compared here yields the geminiimg provider, so a misspelt name in
// a table shows up as wrong messages or names, not as a null pointer.
std::shared_ptr<Provider> makeProvider(std::string_view name,
                                       std::shared_ptr<config::ConfigStore> store) {
    if (name == "sora2m")
        return sora2::NewSora2Provider(std::move(store));
    if (name == "sora2z")
        return sora2z::NewSora2ZProvider(std::move(store));
    if (name == "veo3m")
        return veo3m::NewVeo3MProvider(std::move(store));
    return geminiimg::NewGeminiImgProvider(std::move(store));
}

// An empty errors list marks a request that must pass. Rows that leave out edit get an empty
// function, which settingsFor receives as it is.
struct Case {
    std::string provider;
    SubmitParams params;
    std::vector<std::string> errors;
    std::function<void(config::Config&)> edit;
};

// Designated initialisers must follow the declaration order of SubmitParams. The size defaults to
// empty so that the video rows can leave it out.
SubmitParams ask(std::string prompt, std::string model, int duration, std::string ratio,
                 std::string size = "") {
    return {.Prompt = std::move(prompt),
            .Model = std::move(model),
            .Duration = duration,
            .AspectRatio = std::move(ratio),
            .ImageSize = std::move(size)};
}

// A failed rule does not stop the later ones: messages pile up as prompt, model, duration, ratio,
// then size. Blank means more than ASCII spaces, since an ideographic space with a newline counts
// as an empty prompt, and model names are case-sensitive, so "Sora-2" is refused.
TEST(ValidateParamsTest, MessagesInRuleOrder) {
    const std::vector<Case> cases = {
        // sora2m: durations 10 and 15.
        {"sora2m", ask("a cat", "sora-2", 10, "16:9"), {}},
        {"sora2m", ask("a cat", "sora-2-pro", 15, "9:16"), {}},
        {"sora2m",
         ask(" \u3000\n", "Sora-2", 12, ""),
         {"提示词不能为空", "无效的模型: Sora-2，可选: [sora-2 sora-2-pro]",
          "时长必须是 [10 15] 秒", "无效的比例: ，可选: [16:9 9:16]"}},
        {"sora2m",
         ask("", "x", 15, "16/9"),
         {"提示词不能为空", "无效的模型: x，可选: [sora-2 sora-2-pro]",
          "无效的比例: 16/9，可选: [16:9 9:16]"}},
        {"sora2m",
         ask("a", "sora-2", 10, "16:9"),
         {"无效的时长: 10"},
         [](config::Config& c) {
             // With the list cleared and a fixed duration of 8, a request for 10 fails, and the
             // message names the refused value instead of listing choices.
             auto& e = (*c.Providers)["sora2m"];
             e.Durations.clear();
             e.FixedDuration = 8;
         }},
        // sora2z: 5 to 20 seconds.
        {"sora2z", ask("a", "sora-2-all", 5, "9:16"), {}},
        {"sora2z", ask("a", "sora-2-pro-all", 20, "16:9"), {}},
        {"sora2z", ask("a", "sora-2-all", 4, "16:9"), {"时长必须在 5-20 秒之间"}},
        {"sora2z",
         ask("", "sora-2", 21, "1:1"),
         {"提示词不能为空", "无效的模型: sora-2，可选: [sora-2-all sora-2-pro-all]",
          "时长必须在 5-20 秒之间", "无效的比例: 1:1，可选: [16:9 9:16]"}},
        {"sora2z",
         ask("a", "sora-2-all", 7, "16:9"),
         {"无效的时长: 7"},
         [](config::Config& c) {
             // Without the range the list decides: 7 lies within the former 5 to 20 but is neither
             // 5 nor 10, so it is refused.
             auto& e = (*c.Providers)["sora2z"];
             e.DurationRange.reset();
             e.Durations = {5, 10};
         }},
        // veo3m: no duration rule.
        {"veo3m", ask("a", "veo3.1-fast", 99, "16:9"), {}},
        {"veo3m",
         ask("\t", "veo3", 8, ""),
         {"提示词不能为空", "无效的模型: veo3，可选: [veo3.1-fast veo3.1-quality]",
          "无效的比例: ，可选: [16:9 9:16]"}},
        // geminiimg: empty ratio and size pass.
        {"geminiimg", ask("a", "gemini-3-pro-image-preview", 0, ""), {}},
        {"geminiimg", ask("a", "gemini-3-pro-image-preview", 0, "3:4", "4K"), {}},
        {"geminiimg",
         ask("", "gemini", 0, "2:1", "2k"),
         {"提示词不能为空", "无效的模型: gemini，可选: [gemini-3-pro-image-preview]",
          "无效的比例: 2:1，可选: [1:1 3:4 4:3 9:16 16:9]", "无效的尺寸: 2k，可选: [1K 2K 4K]"}},
        // Without any catalogue the built-in entries apply.
        {"sora2z",
         ask("a", "sora-2-all", 21, "16:9"),
         {"时长必须在 5-20 秒之间"},
         [](config::Config& c) { c.Providers.reset(); }},
    };
    for (const auto& c : cases) {
        // The edit has to run before the provider is built here, and each row makes its own
        // settingsFor call.
        auto provider = makeProvider(c.provider, settingsFor("http://127.0.0.1:9", c.edit));
        const auto result = provider->ValidateParams(c.params);
        EXPECT_EQ(result.Errors, c.errors)
            << c.provider << " / " << c.params.Prompt << " / " << c.params.Model;
        // The flag is checked apart from the list, so the two cannot drift apart.
        EXPECT_EQ(result.Valid, c.errors.empty()) << c.provider;
    }
}

// The store pointer is copied into the provider, so the test keeps a handle through which it can
// change the settings behind the provider's back.
TEST(ValidateParamsTest, ReadsTheSettingsAtEachCall) {
    auto store = settingsFor("http://127.0.0.1:9");
    auto provider = sora2::NewSora2Provider(store);
    const auto params = ask("a", "sora-2", 10, "16:9");
    EXPECT_TRUE(provider->ValidateParams(params).Valid);
    // A failed update would leave the old catalogue in place and make the next check misleading,
    // hence the assertion. Once only sora-3 is listed, the same request fails and the message
    // shows the new list.
    ASSERT_TRUE(store->update([](config::Config& c) -> Status {
        (*c.Providers)["sora2m"].Models = {{"sora-3", "Sora 3"}};
        return {};
    }));
    EXPECT_EQ(provider->ValidateParams(params).Errors,
              std::vector<std::string>{"无效的模型: sora-2，可选: [sora-3]"});
}

TEST(ProviderIdentityTest, NamesAndTypes) {
    auto store = settingsFor("http://127.0.0.1:9");
    const std::vector<std::tuple<std::string, std::string, std::string>> want = {
        {"sora2m", "Sora 2.0 (M渠道)", "video"},
        {"sora2z", "Sora 2.0 (Z渠道)", "video"},
        {"veo3m", "Veo 3.1 (M渠道)", "video"},
        {"geminiimg", "Gemini 图片生成 (Z渠道)", "image"},
    };
    for (const auto& [name, display, type] : want) {
        auto p = makeProvider(name, store);
        EXPECT_EQ(p->Name(), name);
        EXPECT_EQ(p->DisplayName(), display);
        EXPECT_EQ(p->Type(), type);
    }
}

// In the last row only the retry delay is overridden: it drops from 3 s to 5 ms, while the 180 s
// timeout and the 2 retries stay.
TEST(ProviderClientTest, GatewaySettingsAndTestOverrides) {
    using namespace std::chrono_literals;
    auto store = settingsFor("http://127.0.0.1:9");
    // Each pair holds the reported settings first and the expected ones second.
    const std::vector<std::pair<httputil::ClientSettings, httputil::ClientSettings>> got = {
        {sora2::NewSora2Provider(store)->clientSettings(),
         {.timeout = 60s, .maxRetries = 3, .retryDelay = 2s}},
        {sora2z::NewSora2ZProvider(store)->clientSettings(),
         {.timeout = 60s, .maxRetries = 3, .retryDelay = 2s}},
        {veo3m::NewVeo3MProvider(store)->clientSettings(),
         {.timeout = 60s, .maxRetries = 3, .retryDelay = 2s}},
        {geminiimg::NewGeminiImgProvider(store)->clientSettings(),
         {.timeout = 180s, .maxRetries = 2, .retryDelay = 3s}},
        {geminiimg::NewGeminiImgProvider(store, {httputil::WithRetryDelay(5ms)})->clientSettings(),
         {.timeout = 180s, .maxRetries = 2, .retryDelay = 5ms}},
    };
    for (const auto& [settings, want] : got) {
        EXPECT_EQ(settings.timeout, want.timeout);
        EXPECT_EQ(settings.maxRetries, want.maxRetries);
        EXPECT_EQ(settings.retryDelay, want.retryDelay);
    }
}

} // namespace
} // namespace reelvane::provider

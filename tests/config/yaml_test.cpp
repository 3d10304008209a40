/*
 * Checks how toYaml writes a Config as text and how fromYaml reads such text back. The written
 * form is pinned against one complete default file, and round trips then send awkward values,
 * names and line breaks through both functions and compare the whole Config. The tests of reading
 * alone start from DefaultConfig, apply an edit that stands for what the text should change, and
 * compare the result with the parsed one. The last test expects errors and looks for the line and
 * column in their text.
 */
#include "config/config.h"
#include "queue/log_capture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace reelvane::config;

namespace {

// The whole default file: every key in field order, provider names sorted, empty entry keys left
// out (no max_images for geminiimg, one duration kind per entry), the project's keys last.
constexpr const char* kDefaultYaml = R"(m_key: ""
z_key: ""
llm_base_url: ""
llm_api_key: ""
video_dir: "./data/videos"
thumb_dir: "./data/thumbnails"
image_dir: "./data/images"
server_port: 8080
poll_interval_sec: 30
poll_batch_size: 20
image_hosting:
  enabled: true
  url: https://image-host.example.com/api/upload
update:
  enabled: true
  check_url: https://releases.example.com/reelvane/latest.json
  download_url: https://releases.example.com/reelvane
providers:
  geminiimg:
    enabled: true
    display_name: Gemini 图片
    type: image
    models:
      - name: gemini-3-pro-image-preview
        display_name: Gemini 3 Pro
    aspect_ratios:
      - "1:1"
      - "3:4"
      - "4:3"
      - "9:16"
      - "16:9"
    features:
      supports_style: false
      supports_image: false
      supports_storyboard: false
      supports_actor_video: false
    sizes:
      - "1K"
      - "2K"
      - "4K"
  sora2m:
    enabled: true
    display_name: Sora 2.0 (M渠道)
    type: video
    models:
      - name: sora-2
        display_name: Sora 2.0 标准
      - name: sora-2-pro
        display_name: Sora 2.0 Pro
    durations:
      - 10
      - 15
    aspect_ratios:
      - "16:9"
      - "9:16"
    features:
      supports_style: true
      supports_image: true
      supports_storyboard: true
      supports_actor_video: false
    max_images: 5
  sora2z:
    enabled: true
    display_name: Sora 2.0 (Z渠道)
    type: video
    models:
      - name: sora-2-all
        display_name: Sora 2.0
      - name: sora-2-pro-all
        display_name: Sora 2.0 Pro
    duration_range:
      min: 5
      max: 20
      default: 10
    aspect_ratios:
      - "16:9"
      - "9:16"
    features:
      supports_style: false
      supports_image: true
      supports_storyboard: false
      supports_actor_video: false
    max_images: 1
  veo3m:
    enabled: true
    display_name: Veo 3.1 (M渠道)
    type: video
    models:
      - name: veo3.1-fast
        display_name: Veo 3.1 快速
      - name: veo3.1-quality
        display_name: Veo 3.1 高质量
    fixed_duration: 8
    aspect_ratios:
      - "16:9"
      - "9:16"
    features:
      supports_style: false
      supports_image: true
      supports_storyboard: false
      supports_actor_video: true
    max_images: 1
header:
  link_url: ""
  link_text: 官网
  qrcode_url: ""
defaults:
  provider: sora2z
  model: sora-2-all
  aspect_ratio: "9:16"
m_base_url: https://m-gateway.example.com
z_base_url: https://z-gateway.example.com
allowed_origins:
  []
gateway_concurrency: 4
notifications: true
max_download_mb: 4096
webhooks:
  []
model_prices:
  {}
cost_unit: ""
daily_budget: 0
)";

// Reports a failed read without ending the test: the error text goes into the expectation and a
// default-constructed Config comes back, so the caller still has something to compare. Tests that
// expect an error, or must stop at one, call fromYaml themselves.
Config parse(const std::string& yaml) {
    auto cfg = fromYaml(yaml);
    EXPECT_TRUE(cfg.has_value()) << (cfg ? "" : cfg.error().text);
    return cfg.value_or(Config{});
}

} // namespace

// The complete text is compared, so a new setting, another key order or a change in quoting or
// indentation has to be carried into kDefaultYaml as well.
TEST(ConfigYaml, DefaultsAreWrittenInFieldOrderWithEmptyEntryKeysLeftOut) {
    EXPECT_EQ(toYaml(DefaultConfig()), kDefaultYaml);
}

TEST(ConfigYaml, AbsentRecordsAreWrittenAsNull) {
    Config cfg = DefaultConfig();
    cfg.Header.reset();
    cfg.Providers.reset();
    const auto yaml = toYaml(cfg);
    // The searched text begins with a line break and runs on into the next key, which shows that
    // both nulls stand at the top level, side by side and in field order. Leaving the keys out
    // instead would not do: reading starts from the defaults, so the records would come back
    // filled.
    EXPECT_NE(yaml.find("\nproviders: ~\nheader: ~\ndefaults:\n"), std::string::npos) << yaml;
    EXPECT_EQ(parse(yaml), cfg);
}

// Texts that a YAML reader could take for something else must come back as the same texts.
TEST(ConfigYaml, TrickyValuesSurviveARoundTrip) {
    Config cfg = DefaultConfig();
    // Written bare, null and ~ are YAML's null, and a key without a value keeps its default. MKey
    // would then come back as the default empty text instead of the four letters.
    cfg.MKey = "null";
    cfg.ZKey = "~";
    cfg.LLMBaseURL = "123";
    // Without quotes the outer spaces would be trimmed and everything from the space before the
    // hash on would be read as a comment.
    cfg.LLMAPIKey = " key with: colon # and hash ";
    cfg.VideoDir = "/tmp/视频/a'b\"c";
    cfg.ThumbDir = "yes";
    cfg.ImageDir = "line\nbreak\ttab";
    // Zero must be written out like any other number. If it were skipped as empty, reading over
    // the defaults would bring back 8080; the same goes for the false and the empty link text
    // below, whose defaults are true and 官网.
    cfg.ServerPort = 0;
    cfg.Update->Enabled = false;
    cfg.Header->LinkText = "";
    cfg.Defaults.reset();
    // A bare "- dash" would open a nested list entry, and YAML 1.1 readers take 16:9 for a base-60
    // number, 16 * 60 + 9 = 969.
    cfg.AllowedOrigins = {"http://localhost:5173", "- dash", "16:9"};
    (*cfg.Providers)["sora2m"] = ProviderConfig{}; // an entry with nothing in it
    (*cfg.Providers)["123"] = ProviderConfig{
        .Enabled = true,
        .Models = {{"", ""}, {"true", "off"}},
        .Durations = {0, -5},
        .FixedDuration = 0,
        .Features = FeaturesConfig{.SupportsActorVideo = true},
        .MaxImages = -1,
    };
    // A price of 0 and a provider without prices are both kept as entries; dropping either would
    // make the two maps unequal.
    cfg.Prices = {{"sora2m", {{"sora-2", 0.35}, {"16:9", 0}}}, {"yes", {}}};
    cfg.CostUnit = "credits";
    cfg.DailyBudget = 12.5;
    EXPECT_EQ(parse(toYaml(cfg)), cfg);
}

// A settings save may name a provider anything. A key of more than 1024 characters as written
// (escapes included) does not read back, and such a file would stop the next start.
TEST(ConfigYaml, LongProviderNamesSurviveARoundTrip) {
    // This character takes three bytes in UTF-8, so the name is 1200 bytes long but only 400
    // characters. It lies on different sides of the 1024 limit depending on which of the two is
    // counted, and it must read back either way.
    std::string han;
    for (int i = 0; i < 400; ++i)
        han += "渠";
    // The second and third names are short as they stand and pass the limit only through escaping:
    // 300 control bytes at four characters each and 600 quotes at two each both come to 1200. A
    // length check on the raw name would let them through.
    const std::string names[] = {
        std::string(1100, 'c'),
        std::string(300, '\x13'), // four characters a byte once escaped
        std::string(600, '"'),
        han,
    };
    for (const auto& name : names) {
        Config cfg = DefaultConfig();
        (*cfg.Providers)[name] = ProviderConfig{.Enabled = true, .Models = {{"m", "M"}}};
        // fromYaml is called directly because the next line has to stop before an error is
        // dereferenced. The messages give the size of the name, which is enough to tell the four
        // apart without printing over a thousand characters.
        auto back = fromYaml(toYaml(cfg));
        ASSERT_TRUE(back.has_value()) << name.size() << " bytes: " << back.error().text;
        EXPECT_EQ(*back, cfg) << name.size() << " bytes";
    }
}

// Line breaks that yaml-cpp writes bare but other YAML readers see as breaks (or refuse): the
// file must hold them only escaped inside double quotes.
TEST(ConfigYaml, ForeignLineBreaksAreQuotedAndEscaped) {
    // In order: carriage return, next line, line separator and paragraph separator. The last three
    // take two or three bytes in UTF-8, and the searches below look for that whole byte sequence.
    const std::string breaks[] = {"\r", "\u0085", "\u2028", "\u2029"};
    for (const auto& br : breaks) {
        Config cfg = DefaultConfig();
        cfg.MKey = "key" + br + "end";
        // Here the break is the entire value, while the other fields have it in the middle or at
        // the end, in a list entry, in a map key and beside Chinese text, so quoting has to work
        // in each of these positions.
        cfg.LLMBaseURL = br;
        cfg.VideoDir = "/视频" + br + "/a";
        cfg.AllowedOrigins = {"http://a" + br};
        (*cfg.Providers)["p" + br] = ProviderConfig{.DisplayName = "名" + br};
        const std::string yaml = toYaml(cfg);
        // The search covers the whole file, so for the carriage return it also rules out CRLF line
        // ends.
        EXPECT_EQ(yaml.find(br), std::string::npos) << yaml;
        // Asks for an opening quote, the word key and then a backslash. What follows the backslash
        // is left open because the escape differs from break to break.
        EXPECT_NE(yaml.find("m_key: \"key\\"), std::string::npos) << yaml;
        EXPECT_EQ(parse(yaml), cfg);
    }
}

// One input text and the change it should make to the built-in settings. An edit that does nothing
// claims that the text leaves the defaults as they are.
struct MergeCase {
    const char* name;
    const char* yaml;
    std::function<void(Config&)> expectedEdit; // applied to the defaults
};

// The cases pin what an empty value means for each kind of key. A single value without text keeps
// its default, a record or the whole provider map is dropped, and an empty map written as {}
// changes nothing. Records merge key by key, but an entry under providers starts from a blank
// ProviderConfig: giving sora2m only a display_name also clears its models, durations and enabled
// flag. Keys that are not known are skipped, even when the key is itself a list.
TEST(ConfigYaml, ReadsOverTheDefaults) {
    const MergeCase cases[] = {
        {"empty file", "", [](Config&) {}},
        {"only a comment", "# nothing here\n", [](Config&) {}},
        {"one key", "server_port: 9090\n", [](Config& c) { c.ServerPort = 9090; }},
        {"key without value keeps the default", "server_port:\nm_key:\n", [](Config&) {}},
        {"empty text", "m_key: \"\"\nvideo_dir: ''\n", [](Config& c) { c.VideoDir = ""; }},
        {"update merges per key", "update:\n  enabled: false\n",
         [](Config& c) { c.Update->Enabled = false; }},
        {"record merges per key", "header:\n  link_url: https://x.test\n  qrcode_url: q.png\n",
         [](Config& c) {
             // Only the two keys in the text are overwritten; LinkText keeps its default 官网.
             c.Header->LinkURL = "https://x.test";
             c.Header->QRCodeURL = "q.png";
         }},
        {"record written empty is absent", "header:\nimage_hosting: ~\n",
         [](Config& c) {
             // A bare key and ~ are the same null in YAML, so both records are removed, whereas a
             // null server_port further up keeps 8080.
             c.Header.reset();
             c.ImageHosting.reset();
         }},
        {"empty record map keeps the record", "defaults: {}\n", [](Config&) {}},
        {"entry replaces the built-in one as a whole",
         "providers:\n  sora2m:\n    display_name: Mine\n",
         [](Config& c) { (*c.Providers)["sora2m"] = ProviderConfig{.DisplayName = "Mine"}; }},
        {"entry written empty has nothing", "providers:\n  veo3m:\n",
         [](Config& c) { (*c.Providers)["veo3m"] = ProviderConfig{}; }},
        {"unknown name is added", "providers:\n  kling:\n    enabled: true\n    type: video\n",
         [](Config& c) {
             (*c.Providers)["kling"] = ProviderConfig{.Enabled = true, .Type = "video"};
         }},
        {"empty providers removes the catalogue", "providers:\n",
         [](Config& c) { c.Providers.reset(); }},
        {"empty providers map keeps the catalogue", "providers: {}\n", [](Config&) {}},
        {"entry keys in any order, with every kind",
         "providers:\n  geminiimg:\n    sizes: [8K]\n    max_images: 3\n"
         "    features: {supports_style: yes}\n    fixed_duration: 6\n"
         "    duration_range: {max: 9}\n    durations: [1, 2]\n"
         "    models: [{display_name: G, name: g}, {name: h}]\n    enabled: on\n",
         [](Config& c) {
             (*c.Providers)["geminiimg"] = ProviderConfig{
                 .Enabled = true,
                 .Models = {{"g", "G"}, {"h", ""}},
                 .Durations = {1, 2},
                 .DurationRange = DurationRange{.Max = 9},
                 .FixedDuration = 6,
                 .Features = FeaturesConfig{.SupportsStyle = true},
                 .MaxImages = 3,
                 .Sizes = {"8K"},
             };
         }},
        {"lists are replaced", "allowed_origins: [http://a.test, http://b.test]\n",
         [](Config& c) {
             c.AllowedOrigins = {"http://a.test", "http://b.test"};
         }},
        {"list written empty is empty", "providers:\n  x:\n    sizes:\n    aspect_ratios: []\n",
         [](Config& c) { (*c.Providers)["x"] = ProviderConfig{}; }},
        {"unknown keys are ignored everywhere",
         "colour: red\nupdate:\n  channel: beta\nproviders:\n  sora2z:\n    enabled: true\n"
         "    extra: [1, 2]\n    models: [{name: m, speed: 3}]\n[1, 2]: odd key\n",
         [](Config& c) {
             (*c.Providers)["sora2z"] = ProviderConfig{.Enabled = true, .Models = {{"m", ""}}};
         }},
        {"project keys", "m_base_url: http://127.0.0.1:9/m\nz_base_url: http://127.0.0.1:9/z\n",
         [](Config& c) {
             c.MBaseURL = "http://127.0.0.1:9/m";
             c.ZBaseURL = "http://127.0.0.1:9/z";
         }},
        {"notifications turned off", "notifications: false\n",
         [](Config& c) { c.Notifications = false; }},
        {"download cap lowered", "max_download_mb: 1\n", [](Config& c) { c.MaxDownloadMB = 1; }},
        {"prices, unit and budget",
         "model_prices:\n  sora2m:\n    sora-2: 0.5\n    sora-2-pro: ~\n  geminiimg: {g: 2}\n"
         "cost_unit: 元\ndaily_budget: 30\n",
         [](Config& c) {
             // The null price of sora-2-pro leaves no entry at all, which is different from a
             // price of 0. The whole number 2 is accepted where a fraction could stand.
             c.Prices = {{"sora2m", {{"sora-2", 0.5}}}, {"geminiimg", {{"g", 2.0}}}};
             c.CostUnit = "元";
             c.DailyBudget = 30;
         }},
    };
    for (const auto& tc : cases) {
        // A failed read is reported from inside parse, on the same line for every case, so the
        // trace is what names the case.
        SCOPED_TRACE(tc.name);
        Config want = DefaultConfig();
        tc.expectedEdit(want);
        EXPECT_EQ(parse(tc.yaml), want);
    }
}

// A hand-edited file with a second top-level key: every copy is read, an empty copy erases
// nothing, and the warning names the key once.
TEST(ConfigYaml, RepeatedTopLevelKeyKeepsTheBuiltInProviders) {
    struct Case {
        const char* name;
        const char* yaml;
        std::function<void(Config&)> expectedEdit;
    };
    // A lone providers key without a value removes the catalogue in ReadsOverTheDefaults. Here the
    // same empty copy stands beside a copy with entries and must remove nothing, whether it comes
    // first or last, and the entries of all copies add up on top of the built-in ones.
    const std::vector<Case> cases = {
        {"empty copy after an entry", "providers:\n  sora2m:\n    display_name: Mine\nproviders:\n",
         [](Config& c) { (*c.Providers)["sora2m"] = ProviderConfig{.DisplayName = "Mine"}; }},
        {"empty copy first", "providers:\nproviders:\n  kling:\n    enabled: true\n",
         [](Config& c) { (*c.Providers)["kling"] = ProviderConfig{.Enabled = true}; }},
        {"both copies add entries", "providers:\n  a: {}\nproviders:\n  b: {}\nproviders: ~\n",
         [](Config& c) {
             (*c.Providers)["a"] = ProviderConfig{};
             (*c.Providers)["b"] = ProviderConfig{};
         }},
        {"later scalar wins", "server_port: 1\nserver_port: 2\n",
         [](Config& c) { c.ServerPort = 2; }},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // Made anew for each case and before the read, so that the lines compared below belong to
        // this text alone.
        reelvane::testutil::LogCapture log;
        Config want = DefaultConfig();
        tc.expectedEdit(want);
        EXPECT_EQ(parse(tc.yaml), want);
        // Takes the text before the first colon, for example server_port from "server_port: 1".
        // The repeated key therefore has to come first in the text of every case.
        const std::string key = std::string(tc.yaml).substr(0, std::string(tc.yaml).find(':'));
        // The full list is compared, so a second warning fails the test. The third case has three
        // copies of providers and still expects one line. The message goes through the logger's
        // own quoting function, which keeps the quoting rule out of this test.
        EXPECT_EQ(log.lines(),
                  std::vector<std::string>{
                      "level=WARN msg=" + reelvane::log::quoteIfNeeded("配置文件中有重复的键") +
                      " key=" + key});
    }
}

// The parser's own text, saying where: the start-up shows it to the user.
TEST(ConfigYaml, SyntaxAndTypeErrorsFailWithThePlace) {
    const std::pair<const char*, const char*> cases[] = {
        {"server_port: 8080\n\tpoll_batch_size: 5\n", "line 2, column 1"},
        {"allowed_origins: [a, b\n", "line 2, column 1"},
        {"server_port: abc\n", "line 1, column 14"},
        {"server_port: 1.5\n", "line 1, column 14"},
        {"server_port: 99999999999\n", "line 1, column 14"},
        {"poll_interval_sec: [30]\n", "line 1, column 20"},
        {"m_key: {a: b}\n", "line 1, column 8"},
        {"allowed_origins: {a: b}\n", "line 1, column 18"},
        {"allowed_origins:\n  - [x]\n", "line 2, column 5"},
        {"update: yes\n", "line 1, column 9"},
        {"update:\n  enabled: maybe\n", "line 2, column 12"},
        {"providers: [sora2m]\n", "line 1, column 12"},
        {"providers:\n  sora2m: 3\n", "line 2, column 11"},
        {"providers:\n  sora2m:\n    durations: [10, x]\n", "line 3, column 21"},
        {"providers:\n  sora2m:\n    models: [sora-2]\n", "line 3, column 14"},
        {"providers:\n  sora2m:\n    features: [a]\n", "line 3, column 15"},
        {"model_prices:\n  sora2m:\n    sora-2: -1\n", "line 3, column 13"},
        {"model_prices:\n  sora2m:\n    sora-2: cheap\n", "line 3, column 13"},
        {"model_prices: [1]\n", "line 1, column 15"},
        {"daily_budget: -5\n", "line 1, column 15"},
        {"- just\n- a list\n", "line 1, column 1"},
        {"plain text\n", "line 1, column 1"},
    };
    for (const auto& [yaml, where] : cases) {
        SCOPED_TRACE(yaml);
        auto cfg = fromYaml(yaml);
        // Has to come before error() is used, which may only be called on a result that failed.
        ASSERT_FALSE(cfg.has_value());
        EXPECT_TRUE(cfg.error().text.starts_with("yaml-cpp: error at ")) << cfg.error().text;
        EXPECT_NE(cfg.error().text.find(where), std::string::npos) << cfg.error().text;
    }
    // A NUL character in a text could not be written back the same: refused with its place.
    const std::pair<std::string, const char*> withNul[] = {
        {"m_key: \"a\\0b\"\n", "line 1, column 8"},
        {"providers:\n  \"x\\0\": {enabled: true}\n", "line 2, column 3"},
        {std::string("providers:\n \x02\x00_:\n", 17), "line 2, column 3"},
    };
    // These texts are std::string because the third holds a raw NUL, where a plain C string would
    // end. Its length is given as 17: 11 characters up to the first line break and 6 after it. The
    // other two spell the NUL as a YAML escape, once in a value and once in a key.
    for (const auto& [yaml, where] : withNul) {
        auto cfg = fromYaml(yaml);
        ASSERT_FALSE(cfg.has_value()) << where;
        EXPECT_NE(cfg.error().text.find(where), std::string::npos) << cfg.error().text;
    }
}

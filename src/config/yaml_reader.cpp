#include "config/config.h"
#include "support/logger.h"

#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <exception>
#include <set>
#include <string>

namespace reelvane::config {

namespace {

// Raised for a value of the wrong kind (a list where a text is expected, ...) so it reads like
// yaml-cpp's own conversion failures, with the line and column of the value.
[[noreturn]] void wrongType(const YAML::Node& node) {
    throw YAML::BadConversion(node.Mark());
}

// A text holding a NUL character (a raw byte or a "\0" escape) is refused: it could not be
// written back, so the next settings save would change it behind the user's back.
const std::string& text(const YAML::Node& node) {
    const std::string& s = node.Scalar();
    if (s.find('\0') != std::string::npos)
        throw YAML::ParserException(node.Mark(), "文本中不能有空字符 (NUL)");
    return s;
}

// A key written without a value leaves a text, number or yes-no setting as it was.
void read(const YAML::Node& node, std::string& out) {
    if (node.IsNull())
        return;
    if (!node.IsScalar())
        wrongType(node);
    out = text(node);
}

void read(const YAML::Node& node, int& out) {
    if (node.IsNull())
        return;
    if (!node.IsScalar())
        wrongType(node);
    out = node.as<int>();
}

void read(const YAML::Node& node, bool& out) {
    if (node.IsNull())
        return;
    if (!node.IsScalar())
        wrongType(node);
    out = node.as<bool>();
}

// A price or budget: a number of at least 0.
void readAmount(const YAML::Node& node, double& out) {
    if (node.IsNull())
        return;
    if (!node.IsScalar())
        wrongType(node);
    const double v = node.as<double>();
    if (!(v >= 0) || v > 1e12)
        throw YAML::ParserException(node.Mark(), "金额必须是不小于 0 的数字");
    out = v;
}

// Provider name to model name to price; an empty value empties it.
void readPrices(const YAML::Node& node, ModelPrices& out) {
    out.clear();
    if (node.IsNull())
        return;
    if (!node.IsMap())
        wrongType(node);
    for (const auto& provider : node) {
        if (!provider.second.IsMap() && !provider.second.IsNull())
            wrongType(provider.second);
        auto& models = out[text(provider.first)];
        for (const auto& model : provider.second) {
            double price = 0;
            readAmount(model.second, price);
            if (!model.second.IsNull())
                models[text(model.first)] = price;
        }
    }
}

void read(const YAML::Node& node, std::optional<int>& out) {
    if (node.IsNull()) {
        out.reset();
        return;
    }
    int value = 0;
    read(node, value);
    out = value;
}

// One per record: reads the value of `key` into its field, ignoring keys it does not know.
void readField(std::string_view key, const YAML::Node& value, ModelConfig& m);
void readField(std::string_view key, const YAML::Node& value, config::DurationRange& r);
void readField(std::string_view key, const YAML::Node& value, FeaturesConfig& f);
void readField(std::string_view key, const YAML::Node& value, ProviderConfig& p);
void readField(std::string_view key, const YAML::Node& value, ImageHostingConfig& h);
void readField(std::string_view key, const YAML::Node& value, UpdateConfig& u);
void readField(std::string_view key, const YAML::Node& value, HeaderConfig& h);
void readField(std::string_view key, const YAML::Node& value, DefaultsConfig& d);
void readField(std::string_view key, const YAML::Node& value, WebhookTarget& w);

void read(const YAML::Node& node, ModelConfig& out);
void read(const YAML::Node& node, WebhookTarget& out);

// Lists are replaced as a whole; an empty value gives an empty list.
template <class T> void read(const YAML::Node& node, std::vector<T>& out) {
    if (node.IsNull()) {
        out.clear();
        return;
    }
    if (!node.IsSequence())
        wrongType(node);
    std::vector<T> items;
    items.reserve(node.size());
    for (const auto& item : node) {
        T value{};
        read(item, value);
        items.push_back(std::move(value));
    }
    out = std::move(items);
}

// Records merge key by key over what they hold; an empty value makes them absent.
template <class R> void read(const YAML::Node& node, std::optional<R>& out) {
    if (node.IsNull()) {
        out.reset();
        return;
    }
    if (!node.IsMap())
        wrongType(node);
    if (!out)
        out.emplace();
    for (const auto& kv : node) {
        // Keys the record does not know are ignored, odd ones included.
        if (kv.first.IsScalar())
            readField(kv.first.Scalar(), kv.second, *out);
    }
}

void readField(std::string_view key, const YAML::Node& value, ModelConfig& m) {
    if (key == "name")
        read(value, m.Name);
    else if (key == "display_name")
        read(value, m.DisplayName);
}

void read(const YAML::Node& node, ModelConfig& out) {
    std::optional<ModelConfig> model;
    read(node, model);
    out = model.value_or(ModelConfig{});
}

void readField(std::string_view key, const YAML::Node& value, WebhookTarget& w) {
    if (key == "id")
        read(value, w.ID);
    else if (key == "url")
        read(value, w.URL);
    else if (key == "events")
        read(value, w.Events);
    else if (key == "format")
        read(value, w.Format);
    else if (key == "secret")
        read(value, w.Secret);
}

void read(const YAML::Node& node, WebhookTarget& out) {
    std::optional<WebhookTarget> target;
    read(node, target);
    out = target.value_or(WebhookTarget{});
}

void readField(std::string_view key, const YAML::Node& value, config::DurationRange& r) {
    if (key == "min")
        read(value, r.Min);
    else if (key == "max")
        read(value, r.Max);
    else if (key == "default")
        read(value, r.Default);
}

void readField(std::string_view key, const YAML::Node& value, FeaturesConfig& f) {
    if (key == "supports_style")
        read(value, f.SupportsStyle);
    else if (key == "supports_image")
        read(value, f.SupportsImage);
    else if (key == "supports_storyboard")
        read(value, f.SupportsStoryboard);
    else if (key == "supports_actor_video")
        read(value, f.SupportsActorVideo);
}

void readField(std::string_view key, const YAML::Node& value, ProviderConfig& p) {
    if (key == "enabled")
        read(value, p.Enabled);
    else if (key == "display_name")
        read(value, p.DisplayName);
    else if (key == "type")
        read(value, p.Type);
    else if (key == "models")
        read(value, p.Models);
    else if (key == "durations")
        read(value, p.Durations);
    else if (key == "duration_range")
        read(value, p.DurationRange);
    else if (key == "fixed_duration")
        read(value, p.FixedDuration);
    else if (key == "aspect_ratios")
        read(value, p.AspectRatios);
    else if (key == "features")
        read(value, p.Features);
    else if (key == "max_images")
        read(value, p.MaxImages);
    else if (key == "sizes")
        read(value, p.Sizes);
}

void readField(std::string_view key, const YAML::Node& value, ImageHostingConfig& h) {
    if (key == "enabled")
        read(value, h.Enabled);
    else if (key == "url")
        read(value, h.URL);
}

void readField(std::string_view key, const YAML::Node& value, UpdateConfig& u) {
    if (key == "enabled")
        read(value, u.Enabled);
    else if (key == "check_url")
        read(value, u.CheckURL);
    else if (key == "download_url")
        read(value, u.DownloadURL);
}

void readField(std::string_view key, const YAML::Node& value, HeaderConfig& h) {
    if (key == "link_url")
        read(value, h.LinkURL);
    else if (key == "link_text")
        read(value, h.LinkText);
    else if (key == "qrcode_url")
        read(value, h.QRCodeURL);
}

void readField(std::string_view key, const YAML::Node& value, DefaultsConfig& d) {
    if (key == "provider")
        read(value, d.Provider);
    else if (key == "model")
        read(value, d.Model);
    else if (key == "aspect_ratio")
        read(value, d.AspectRatio);
}

// An entry named in the file replaces the built-in one as a whole, so it starts from nothing: an
// entry written empty is one with nothing enabled. Names not built in are added.
void readCatalogue(const YAML::Node& node, std::optional<Catalogue>& out) {
    if (node.IsNull()) {
        out.reset();
        return;
    }
    if (!node.IsMap())
        wrongType(node);
    if (!out)
        out.emplace();
    for (const auto& kv : node) {
        if (!kv.first.IsScalar())
            wrongType(kv.first);
        std::optional<ProviderConfig> entry;
        read(kv.second, entry);
        (*out)[text(kv.first)] = entry.value_or(ProviderConfig{});
    }
}

void readField(std::string_view key, const YAML::Node& value, Config& c) {
    if (key == "m_key")
        read(value, c.MKey);
    else if (key == "z_key")
        read(value, c.ZKey);
    else if (key == "llm_base_url")
        read(value, c.LLMBaseURL);
    else if (key == "llm_api_key")
        read(value, c.LLMAPIKey);
    else if (key == "video_dir")
        read(value, c.VideoDir);
    else if (key == "thumb_dir")
        read(value, c.ThumbDir);
    else if (key == "image_dir")
        read(value, c.ImageDir);
    else if (key == "server_port")
        read(value, c.ServerPort);
    else if (key == "poll_interval_sec")
        read(value, c.PollIntervalSec);
    else if (key == "poll_batch_size")
        read(value, c.PollBatchSize);
    else if (key == "image_hosting")
        read(value, c.ImageHosting);
    else if (key == "update")
        read(value, c.Update);
    else if (key == "providers")
        readCatalogue(value, c.Providers);
    else if (key == "header")
        read(value, c.Header);
    else if (key == "defaults")
        read(value, c.Defaults);
    else if (key == "m_base_url")
        read(value, c.MBaseURL);
    else if (key == "z_base_url")
        read(value, c.ZBaseURL);
    else if (key == "allowed_origins")
        read(value, c.AllowedOrigins);
    else if (key == "gateway_concurrency")
        read(value, c.GatewayConcurrency);
    else if (key == "notifications")
        read(value, c.Notifications);
    else if (key == "max_download_mb")
        read(value, c.MaxDownloadMB);
    else if (key == "webhooks")
        read(value, c.Webhooks);
    else if (key == "model_prices")
        readPrices(value, c.Prices);
    else if (key == "cost_unit")
        read(value, c.CostUnit);
    else if (key == "daily_budget")
        readAmount(value, c.DailyBudget);
}

// Top-level keys written more than once, each named in a warning. The parser keeps every copy, in
// file order; they are all read, so a later copy adds to or overrides an earlier one.
std::set<std::string> repeatedKeys(const YAML::Node& root) {
    std::set<std::string> seen, repeated;
    for (const auto& kv : root) {
        if (kv.first.IsScalar() && !seen.insert(kv.first.Scalar()).second &&
            repeated.insert(kv.first.Scalar()).second)
            log::warn("配置文件中有重复的键", {{"key", kv.first.Scalar()}});
    }
    return repeated;
}

} // namespace

Result<Config> fromYaml(std::string_view text) {
    // YAML has no raw NUL character, and yaml-cpp reads one as a stray byte that the file could
    // not hold again after a save: refused with its place, like any other syntax error.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        const std::string_view before = text.substr(0, nul);
        const auto lineStart = before.rfind('\n');
        const auto column = nul - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
        return fail(fmt::format("yaml-cpp: error at line {}, column {}: 文本中不能有空字符 (NUL)",
                                std::ranges::count(before, '\n') + 1, column));
    }
    Config cfg = DefaultConfig();
    try {
        const YAML::Node root = YAML::Load(std::string(text));
        if (root.IsNull())
            return cfg;
        if (!root.IsMap())
            wrongType(root);
        const auto repeated = repeatedKeys(root);
        for (const auto& kv : root) {
            if (!kv.first.IsScalar())
                continue;
            // A repeated key written empty must not erase what its other copies hold, nor the
            // built-in providers that no copy names.
            if (kv.second.IsNull() && repeated.contains(kv.first.Scalar()))
                continue;
            readField(kv.first.Scalar(), kv.second, cfg);
        }
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    return cfg;
}

} // namespace reelvane::config

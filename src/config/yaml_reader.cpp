#include "config/config.h"
#include "support/logger.h"

#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <exception>
#include <set>
#include <span>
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

// A key of a record and how its value is read into the record.
template <class R> struct Key {
    std::string_view name;
    void (*read)(const YAML::Node& value, R& record);
};

// One table of keys per record.
std::span<const Key<ModelConfig>> keysOf(const ModelConfig&);
std::span<const Key<DurationRange>> keysOf(const DurationRange&);
std::span<const Key<FeaturesConfig>> keysOf(const FeaturesConfig&);
std::span<const Key<ProviderConfig>> keysOf(const ProviderConfig&);
std::span<const Key<ImageHostingConfig>> keysOf(const ImageHostingConfig&);
std::span<const Key<UpdateConfig>> keysOf(const UpdateConfig&);
std::span<const Key<HeaderConfig>> keysOf(const HeaderConfig&);
std::span<const Key<DefaultsConfig>> keysOf(const DefaultsConfig&);
std::span<const Key<WebhookTarget>> keysOf(const WebhookTarget&);
std::span<const Key<Config>> keysOf(const Config&);

// Reads the value of `key` into its field of `record`, ignoring keys the record does not know.
template <class R> void readField(std::string_view key, const YAML::Node& value, R& record) {
    for (const auto& k : keysOf(record)) {
        if (k.name == key) {
            k.read(value, record);
            return;
        }
    }
}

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

void read(const YAML::Node& node, ModelConfig& out) {
    std::optional<ModelConfig> model;
    read(node, model);
    out = model.value_or(ModelConfig{});
}

void read(const YAML::Node& node, WebhookTarget& out) {
    std::optional<WebhookTarget> target;
    read(node, target);
    out = target.value_or(WebhookTarget{});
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

template <class> struct MemberOf;
template <class R, class F> struct MemberOf<F R::*> { using Record = R; };

// The key `name` read into the field `Field` as its type reads.
template <auto Field> constexpr auto field(std::string_view name) {
    using R = typename MemberOf<decltype(Field)>::Record;
    return Key<R>{name, [](const YAML::Node& value, R& record) { read(value, record.*Field); }};
}

constexpr Key<ModelConfig> kModelKeys[] = {
    field<&ModelConfig::Name>("name"),
    field<&ModelConfig::DisplayName>("display_name"),
};
constexpr Key<DurationRange> kDurationRangeKeys[] = {
    field<&DurationRange::Min>("min"),
    field<&DurationRange::Max>("max"),
    field<&DurationRange::Default>("default"),
};
constexpr Key<FeaturesConfig> kFeaturesKeys[] = {
    field<&FeaturesConfig::SupportsStyle>("supports_style"),
    field<&FeaturesConfig::SupportsImage>("supports_image"),
    field<&FeaturesConfig::SupportsStoryboard>("supports_storyboard"),
    field<&FeaturesConfig::SupportsActorVideo>("supports_actor_video"),
};
constexpr Key<ProviderConfig> kProviderKeys[] = {
    field<&ProviderConfig::Enabled>("enabled"),
    field<&ProviderConfig::DisplayName>("display_name"),
    field<&ProviderConfig::Type>("type"),
    field<&ProviderConfig::Models>("models"),
    field<&ProviderConfig::Durations>("durations"),
    field<&ProviderConfig::DurationRange>("duration_range"),
    field<&ProviderConfig::FixedDuration>("fixed_duration"),
    field<&ProviderConfig::AspectRatios>("aspect_ratios"),
    field<&ProviderConfig::Features>("features"),
    field<&ProviderConfig::MaxImages>("max_images"),
    field<&ProviderConfig::Sizes>("sizes"),
};
constexpr Key<ImageHostingConfig> kImageHostingKeys[] = {
    field<&ImageHostingConfig::Enabled>("enabled"),
    field<&ImageHostingConfig::URL>("url"),
};
constexpr Key<UpdateConfig> kUpdateKeys[] = {
    field<&UpdateConfig::Enabled>("enabled"),
    field<&UpdateConfig::CheckURL>("check_url"),
    field<&UpdateConfig::DownloadURL>("download_url"),
};
constexpr Key<HeaderConfig> kHeaderKeys[] = {
    field<&HeaderConfig::LinkURL>("link_url"),
    field<&HeaderConfig::LinkText>("link_text"),
    field<&HeaderConfig::QRCodeURL>("qrcode_url"),
};
constexpr Key<DefaultsConfig> kDefaultsKeys[] = {
    field<&DefaultsConfig::Provider>("provider"),
    field<&DefaultsConfig::Model>("model"),
    field<&DefaultsConfig::AspectRatio>("aspect_ratio"),
};
constexpr Key<WebhookTarget> kWebhookKeys[] = {
    field<&WebhookTarget::ID>("id"),         field<&WebhookTarget::URL>("url"),
    field<&WebhookTarget::Events>("events"), field<&WebhookTarget::Format>("format"),
    field<&WebhookTarget::Secret>("secret"),
};
constexpr Key<Config> kConfigKeys[] = {
    field<&Config::MKey>("m_key"),
    field<&Config::ZKey>("z_key"),
    field<&Config::LLMBaseURL>("llm_base_url"),
    field<&Config::LLMAPIKey>("llm_api_key"),
    field<&Config::VideoDir>("video_dir"),
    field<&Config::ThumbDir>("thumb_dir"),
    field<&Config::ImageDir>("image_dir"),
    field<&Config::ServerPort>("server_port"),
    field<&Config::PollIntervalSec>("poll_interval_sec"),
    field<&Config::PollBatchSize>("poll_batch_size"),
    field<&Config::ImageHosting>("image_hosting"),
    field<&Config::Update>("update"),
    {"providers", [](const YAML::Node& value, Config& c) { readCatalogue(value, c.Providers); }},
    field<&Config::Header>("header"),
    field<&Config::Defaults>("defaults"),
    field<&Config::MBaseURL>("m_base_url"),
    field<&Config::ZBaseURL>("z_base_url"),
    field<&Config::AllowedOrigins>("allowed_origins"),
    field<&Config::GatewayConcurrency>("gateway_concurrency"),
    field<&Config::Notifications>("notifications"),
    field<&Config::MaxDownloadMB>("max_download_mb"),
    field<&Config::Webhooks>("webhooks"),
    {"model_prices", [](const YAML::Node& value, Config& c) { readPrices(value, c.Prices); }},
    field<&Config::CostUnit>("cost_unit"),
    {"daily_budget", [](const YAML::Node& value, Config& c) { readAmount(value, c.DailyBudget); }},
};

std::span<const Key<ModelConfig>> keysOf(const ModelConfig&) {
    return kModelKeys;
}
std::span<const Key<DurationRange>> keysOf(const DurationRange&) {
    return kDurationRangeKeys;
}
std::span<const Key<FeaturesConfig>> keysOf(const FeaturesConfig&) {
    return kFeaturesKeys;
}
std::span<const Key<ProviderConfig>> keysOf(const ProviderConfig&) {
    return kProviderKeys;
}
std::span<const Key<ImageHostingConfig>> keysOf(const ImageHostingConfig&) {
    return kImageHostingKeys;
}
std::span<const Key<UpdateConfig>> keysOf(const UpdateConfig&) {
    return kUpdateKeys;
}
std::span<const Key<HeaderConfig>> keysOf(const HeaderConfig&) {
    return kHeaderKeys;
}
std::span<const Key<DefaultsConfig>> keysOf(const DefaultsConfig&) {
    return kDefaultsKeys;
}
std::span<const Key<WebhookTarget>> keysOf(const WebhookTarget&) {
    return kWebhookKeys;
}
std::span<const Key<Config>> keysOf(const Config&) {
    return kConfigKeys;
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

#pragma once

#include "support/error.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The settings record, its built-in defaults and catalogue, and reading/writing config.yaml.
namespace reelvane::config {

struct ModelConfig {
    std::string Name;
    std::string DisplayName;

    friend bool operator==(const ModelConfig&, const ModelConfig&) = default;
};

struct DurationRange {
    int Min = 0;
    int Max = 0;
    int Default = 0;

    friend bool operator==(const DurationRange&, const DurationRange&) = default;
};

struct FeaturesConfig {
    bool SupportsStyle = false;
    bool SupportsImage = false;
    bool SupportsStoryboard = false;
    bool SupportsActorVideo = false;

    friend bool operator==(const FeaturesConfig&, const FeaturesConfig&) = default;
};

// One catalogue entry. Everything but `enabled` is left out of the written file when empty.
struct ProviderConfig {
    bool Enabled = false;
    std::string DisplayName;
    std::string Type;
    std::vector<ModelConfig> Models;
    std::vector<int> Durations;
    std::optional<config::DurationRange> DurationRange;
    std::optional<int> FixedDuration;
    std::vector<std::string> AspectRatios;
    std::optional<FeaturesConfig> Features;
    int MaxImages = 0;
    std::vector<std::string> Sizes;

    std::vector<std::string> GetModelNames() const;
    bool IsValidModel(std::string_view name) const;
    bool IsValidDuration(int seconds) const;
    bool IsValidAspectRatio(std::string_view ratio) const;
    bool IsValidSize(std::string_view size) const;
    int GetDefaultDuration() const;

    friend bool operator==(const ProviderConfig&, const ProviderConfig&) = default;
};

struct ImageHostingConfig {
    bool Enabled = true;
    std::string URL;

    friend bool operator==(const ImageHostingConfig&, const ImageHostingConfig&) = default;
};

struct UpdateConfig {
    bool Enabled = true;
    std::string CheckURL;
    std::string DownloadURL;

    friend bool operator==(const UpdateConfig&, const UpdateConfig&) = default;
};

struct HeaderConfig {
    std::string LinkURL;
    std::string LinkText;
    std::string QRCodeURL;

    friend bool operator==(const HeaderConfig&, const HeaderConfig&) = default;
};

struct DefaultsConfig {
    std::string Provider;
    std::string Model;
    std::string AspectRatio;

    friend bool operator==(const DefaultsConfig&, const DefaultsConfig&) = default;
};

using Catalogue = std::map<std::string, ProviderConfig, std::less<>>;

// Where finished work is announced with an HTTP POST.
struct WebhookTarget {
    // Stable across saves; names the target in test sends and results.
    std::string ID;
    std::string URL;
    // Event names ("task_completed", "task_failed", "batch_ended", "queue_paused").
    std::vector<std::string> Events;
    // "json", "ntfy" or "discord".
    std::string Format = "json";
    // Signs each body when set; masked like the gateway keys wherever it is shown.
    std::string Secret;

    friend bool operator==(const WebhookTarget&, const WebhookTarget&) = default;
};
// Price per second of video (or per picture, for an image provider) by provider, then model name.
using ModelPrices = std::map<std::string, std::map<std::string, double, std::less<>>, std::less<>>;

// Fields in the order they are written. A record-valued field is absent only when the file sets
// its key to an empty value; `providers` is absent when the file empties the whole catalogue.
struct Config {
    std::string MKey;
    std::string ZKey;
    std::string LLMBaseURL;
    std::string LLMAPIKey;
    std::string VideoDir;
    std::string ThumbDir;
    std::string ImageDir;
    int ServerPort = 0;
    int PollIntervalSec = 0;
    int PollBatchSize = 0;
    std::optional<ImageHostingConfig> ImageHosting;
    std::optional<UpdateConfig> Update;
    std::optional<Catalogue> Providers;
    std::optional<HeaderConfig> Header;
    std::optional<DefaultsConfig> Defaults;
    // The project's own keys, written after the others.
    std::string MBaseURL;
    std::string ZBaseURL;
    std::vector<std::string> AllowedOrigins;
    // Requests in flight at most per gateway address; more wait for a free slot.
    int GatewayConcurrency = 0;
    // Desktop and browser notices when tasks or batches end.
    bool Notifications = true;
    // The largest video a download may store, in MiB; 0 or less means the default.
    int MaxDownloadMB = 0;
    // At most kMaxWebhooks, checked when the settings page saves them.
    std::vector<WebhookTarget> Webhooks;
    // What the models cost, in CostUnit; a model left out has an unknown price.
    ModelPrices Prices;
    std::string CostUnit;
    // The most the queue may send for in one local day, in CostUnit; 0 for no budget.
    double DailyBudget = 0;

    // m_key or z_key set (not trimmed: one blank counts).
    bool IsConfigured() const;
    // The entry's `enabled`; true for a name the catalogue does not hold.
    bool IsProviderEnabled(std::string_view name) const;
    // The catalogue's entry, else the built-in one of that name, else none.
    std::optional<ProviderConfig> GetProviderConfig(std::string_view name) const;

    // Creates video_dir, thumb_dir and image_dir (with parents, 0755), stopping at the first
    // failure.
    Status EnsureDirectories() const;

    // Writes the whole record to ConfigPath() (mode 0600: it holds the gateway keys).
    Status Save() const;

    friend bool operator==(const Config&, const Config&) = default;
};

inline constexpr int kDefaultMaxDownloadMB = 4096;
inline constexpr std::size_t kMaxWebhooks = 10;

// Every default and the built-in catalogue, freshly built.
Config DefaultConfig();

// Reads config.yaml over the defaults (writing the defaults on first start). On a parse or type
// error returns the parser's text.
Result<Config> Load();

// The record as config.yaml text (exposed for tests).
std::string toYaml(const Config& cfg);
// Parses YAML text over the defaults, with the merging rules of Load() (no path resolution).
Result<Config> fromYaml(std::string_view text);

// Makes the three folder settings absolute against the program folder.
void ensureAbsolutePaths(Config& cfg);
// Used when the defaults could not be written on a first run: points the folder settings and the
// kept program folder at userConfigDir()/reelvane. Creates nothing; changes nothing when there is
// no per-user folder.
void tryFallbackLocation(Config& cfg);

// `path` unchanged when absolute; otherwise `base` joined with it (a leading "./" or ".\" dropped),
// in clean form. An empty path gives `base`.
std::string toAbsPath(const std::string& base, const std::string& path);

} // namespace reelvane::config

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
    std::string name;
    std::string displayName;

    friend bool operator==(const ModelConfig&, const ModelConfig&) = default;
};

struct DurationRange {
    int min = 0;
    int max = 0;
    int defaultValue = 0; // YAML/JSON key "default"

    friend bool operator==(const DurationRange&, const DurationRange&) = default;
};

struct FeaturesConfig {
    bool supportsStyle = false;
    bool supportsImage = false;
    bool supportsStoryboard = false;
    bool supportsActorVideo = false;

    friend bool operator==(const FeaturesConfig&, const FeaturesConfig&) = default;
};

// One catalogue entry. Everything but `enabled` is left out of the written file when empty.
struct ProviderConfig {
    bool enabled = false;
    std::string displayName;
    std::string type;
    std::vector<ModelConfig> models;
    std::vector<int> durations;
    std::optional<DurationRange> durationRange;
    std::optional<int> fixedDuration;
    std::vector<std::string> aspectRatios;
    std::optional<FeaturesConfig> features;
    int maxImages = 0;
    std::vector<std::string> sizes;

    std::vector<std::string> getModelNames() const;
    bool isValidModel(std::string_view name) const;
    bool isValidDuration(int seconds) const;
    bool isValidAspectRatio(std::string_view ratio) const;
    bool isValidSize(std::string_view size) const;
    int getDefaultDuration() const;

    friend bool operator==(const ProviderConfig&, const ProviderConfig&) = default;
};

struct ImageHostingConfig {
    bool enabled = true;
    std::string url;

    friend bool operator==(const ImageHostingConfig&, const ImageHostingConfig&) = default;
};

struct UpdateConfig {
    bool enabled = true;
    std::string checkUrl;
    std::string downloadUrl;

    friend bool operator==(const UpdateConfig&, const UpdateConfig&) = default;
};

struct HeaderConfig {
    std::string linkUrl;
    std::string linkText;
    std::string qrcodeUrl;

    friend bool operator==(const HeaderConfig&, const HeaderConfig&) = default;
};

struct DefaultsConfig {
    std::string provider;
    std::string model;
    std::string aspectRatio;

    friend bool operator==(const DefaultsConfig&, const DefaultsConfig&) = default;
};

using Catalogue = std::map<std::string, ProviderConfig, std::less<>>;

// Fields in the order they are written. A record-valued field is absent only when the file sets
// its key to an empty value; `providers` is absent when the file empties the whole catalogue.
struct Config {
    std::string mKey;
    std::string zKey;
    std::string llmBaseUrl;
    std::string llmApiKey;
    std::string videoDir;
    std::string thumbDir;
    std::string imageDir;
    int serverPort = 0;
    int pollIntervalSec = 0;
    int pollBatchSize = 0;
    std::optional<ImageHostingConfig> imageHosting;
    std::optional<UpdateConfig> update;
    std::optional<Catalogue> providers;
    std::optional<HeaderConfig> header;
    std::optional<DefaultsConfig> defaults;
    // The project's own keys, written after the others.
    std::string mBaseUrl;
    std::string zBaseUrl;
    std::vector<std::string> allowedOrigins;

    // m_key or z_key set (not trimmed: one blank counts).
    bool isConfigured() const;
    // The entry's `enabled`; true for a name the catalogue does not hold.
    bool isProviderEnabled(std::string_view name) const;
    // The catalogue's entry, else the built-in one of that name, else none.
    std::optional<ProviderConfig> getProviderConfig(std::string_view name) const;

    // Creates video_dir, thumb_dir and image_dir (with parents, 0755), stopping at the first failure.
    Status ensureDirectories() const;

    // Writes the whole record to ConfigPath() (mode 0600: it holds the gateway keys).
    Status save() const;

    friend bool operator==(const Config&, const Config&) = default;
};

// Every default and the built-in catalogue, freshly built.
Config defaultConfig();

// Reads config.yaml over the defaults (writing the defaults on first start). On a parse or type
// error returns the parser's text.
Result<Config> load();

// The record as config.yaml text (exposed for tests).
std::string toYaml(const Config& cfg);
// Parses YAML text over the defaults, with the merging rules of load() (no path resolution).
Result<Config> fromYaml(std::string_view text);

// Makes the three folder settings absolute against the program folder.
void ensureAbsolutePaths(Config& cfg);
// `path` unchanged when absolute; otherwise `base` joined with it (a leading "./" or ".\" dropped),
// in clean form. An empty path gives `base`.
std::string toAbsPath(const std::string& base, const std::string& path);

} // namespace reelvane::config

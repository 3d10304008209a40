/*
 * Builds the settings that hold before config.yaml is read, including the catalogue of providers.
 * Both functions return new values and keep no shared state, so a caller may edit its copy freely.
 * Load and fromYaml lay the file's contents over this record, which makes a value here the one
 * used when the file does not mention the key.
 */
#include "config/config.h"

namespace reelvane::config {

namespace {

// The map key is the provider's name, the one Defaults.Provider refers to. The map sorts by key,
// so the order of the blocks below has no effect. Fields left out of an entry keep the
// initializers from ProviderConfig.
Catalogue builtInCatalogue() {
    Catalogue providers;

    // The three video entries state their length in different fields: this one offers a fixed
    // list, 10 or 15 seconds, so DurationRange and FixedDuration stay unset.
    providers["sora2m"] = ProviderConfig{
        .Enabled = true,
        .DisplayName = "Sora 2.0 (M渠道)",
        .Type = "video",
        .Models = {{"sora-2", "Sora 2.0 标准"}, {"sora-2-pro", "Sora 2.0 Pro"}},
        .Durations = {10, 15},
        .AspectRatios = {"16:9", "9:16"},
        .Features = FeaturesConfig{.SupportsStyle = true,
                                   .SupportsImage = true,
                                   .SupportsStoryboard = true,
                                   .SupportsActorVideo = false},
        .MaxImages = 5,
    };

    // Here the length is a range of 5 to 20 with 10 as default, and Durations stays empty. Flags
    // not named in Features are false, so this entry takes an image but no style, storyboard or
    // actor video.
    providers["sora2z"] = ProviderConfig{
        .Enabled = true,
        .DisplayName = "Sora 2.0 (Z渠道)",
        .Type = "video",
        .Models = {{"sora-2-all", "Sora 2.0"}, {"sora-2-pro-all", "Sora 2.0 Pro"}},
        .DurationRange = config::DurationRange{.Min = 5, .Max = 20, .Default = 10},
        .AspectRatios = {"16:9", "9:16"},
        .Features = FeaturesConfig{.SupportsImage = true},
        .MaxImages = 1,
    };

    // A single length, 8, with neither a list nor a range.
    providers["veo3m"] = ProviderConfig{
        .Enabled = true,
        .DisplayName = "Veo 3.1 (M渠道)",
        .Type = "video",
        .Models = {{"veo3.1-fast", "Veo 3.1 快速"}, {"veo3.1-quality", "Veo 3.1 高质量"}},
        .FixedDuration = 8,
        .AspectRatios = {"16:9", "9:16"},
        .Features = FeaturesConfig{.SupportsImage = true, .SupportsActorVideo = true},
        .MaxImages = 1,
    };

    // An image entry has no duration field set and offers Sizes instead. MaxImages stays 0, which
    // also keeps it out of the written file.
    providers["geminiimg"] = ProviderConfig{
        .Enabled = true,
        .DisplayName = "Gemini 图片",
        .Type = "image",
        .Models = {{"gemini-3-pro-image-preview", "Gemini 3 Pro"}},
        .AspectRatios = {"1:1", "3:4", "4:3", "9:16", "16:9"},
        // Present with every flag off, so it is still written.
        .Features = FeaturesConfig{},
        .Sizes = {"1K", "2K", "4K"},
    };

    return providers;
}

} // namespace

// The gateway keys are left empty, so IsConfigured() is false until the user sets one. DailyBudget
// stays 0, meaning no budget, and there are no webhooks or prices. Designated initializers must
// follow the order of declaration in Config, so a field moved there has to move here too.
Config DefaultConfig() {
    // The folders are relative on purpose: ensureAbsolutePaths or tryFallbackLocation turns them
    // into absolute ones, depending on how Load goes. Defaults below has to name a provider, model
    // and ratio that builtInCatalogue() holds; "sora2z" lists both "sora-2-all" and "9:16".
    return Config{
        .VideoDir = "./data/videos",
        .ThumbDir = "./data/thumbnails",
        .ImageDir = "./data/images",
        .ServerPort = 8080,
        .PollIntervalSec = 30,
        .PollBatchSize = 20,
        .ImageHosting =
            ImageHostingConfig{.Enabled = true, .URL = "https://image-host.example.com/api/upload"},
        .Update =
            UpdateConfig{
                .Enabled = true,
                .CheckURL = "https://releases.example.com/reelvane/latest.json",
                .DownloadURL = "https://releases.example.com/reelvane",
            },
        .Providers = builtInCatalogue(),
        .Header = HeaderConfig{.LinkText = "官网"},
        .Defaults =
            DefaultsConfig{.Provider = "sora2z", .Model = "sora-2-all", .AspectRatio = "9:16"},
        .MBaseURL = "https://m-gateway.example.com",
        .ZBaseURL = "https://z-gateway.example.com",
        .GatewayConcurrency = 4,
        .Notifications = true,
        .MaxDownloadMB = kDefaultMaxDownloadMB,
    };
}

} // namespace reelvane::config

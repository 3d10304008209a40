/*
 * Turns a Config into the YAML text that fromYaml reads back. toYaml drives one emitter from the
 * first key to the last, so the order of its calls is the order of keys in the file, and each
 * Begin needs its End before the next sibling key. Every text value, and every name that comes
 * from the settings, goes through scalar, which decides the quoting. The key names must match the
 * key tables of the reader, which silently ignores a key it does not know.
 */
#include "config/config.h"

#include <yaml-cpp/yaml.h>

#include <array>
#include <cctype>

namespace reelvane::config {

namespace {

// yaml-cpp writes texts such as 16:9, 123 or yes unquoted. They read back as texts here, but other
// YAML readers take them for numbers (16:9 is a base-60 number in YAML 1.1) or yes-no values, so
// such texts are quoted.
bool looksLikeNonText(const std::string& s) {
    // front() on an empty string is undefined, so this test has to come first.
    if (s.empty())
        return false;
    // isdigit is undefined for negative values, which UTF-8 bytes become where char is signed.
    const unsigned char first = static_cast<unsigned char>(s.front());
    // Only the first character is tested, so a text such as 3d-model is quoted as well; that costs
    // two quote marks and reads back the same.
    if (std::isdigit(first) || first == '+' || first == '-' || first == '.')
        return true;
    // The match is exact, so each usual spelling is listed: "Yes" is quoted, "yEs" is not.
    static constexpr std::array words = {
        "y",    "Y",    "yes",   "Yes",   "YES",   "n",  "N",  "no", "No",  "NO",  "true",
        "True", "TRUE", "false", "False", "FALSE", "on", "On", "ON", "off", "Off", "OFF"};
    for (const char* w : words) {
        if (s == w)
            return true;
    }
    return false;
}

// Each byte can grow to four characters when escaped, so 200 bytes give at most 800 plus two
// quotes, which stays below the limit of 1024.
constexpr std::size_t kLongestSimpleKeyBytes = 200;

// CR, NEL, LS and PS: yaml-cpp writes them bare in plain texts (LS and PS even inside quotes),
// where other YAML readers take them for line breaks or refuse the file.
bool hasForeignLineBreak(const std::string& s) {
    return s.find('\r') != std::string::npos || s.find("\u0085") != std::string::npos ||
           s.find("\u2028") != std::string::npos || s.find("\u2029") != std::string::npos;
}

void scalar(YAML::Emitter& out, const std::string& value) {
    // Tested first because a text can meet both conditions and quotes alone would not escape the
    // break. The manipulators apply to the next value only, so later texts are unaffected.
    if (hasForeignLineBreak(value))
        out << YAML::DoubleQuoted << YAML::EscapeNonAscii;
    else if (looksLikeNonText(value))
        out << YAML::DoubleQuoted;
    out << value;
}

void text(YAML::Emitter& out, const char* key, const std::string& value) {
    out << YAML::Key << key << YAML::Value;
    scalar(out, value);
}

void integer(YAML::Emitter& out, const char* key, int value) {
    out << YAML::Key << key << YAML::Value << value;
}

void flag(YAML::Emitter& out, const char* key, bool value) {
    out << YAML::Key << key << YAML::Value << value;
}

// An empty list goes out as [], which the reader takes as a list with no items in place of the
// default one.
void textList(YAML::Emitter& out, const char* key, const std::vector<std::string>& values) {
    out << YAML::Key << key << YAML::Value << YAML::BeginSeq;
    for (const auto& v : values)
        scalar(out, v);
    out << YAML::EndSeq;
}

// Empty fields are left out. The reader fills each named entry from a fresh ProviderConfig, so an
// omitted key does not bring back the value of the built-in provider.
void provider(YAML::Emitter& out, const ProviderConfig& p) {
    out << YAML::BeginMap;
    flag(out, "enabled", p.Enabled);
    if (!p.DisplayName.empty())
        text(out, "display_name", p.DisplayName);
    if (!p.Type.empty())
        text(out, "type", p.Type);
    if (!p.Models.empty()) {
        out << YAML::Key << "models" << YAML::Value << YAML::BeginSeq;
        for (const auto& m : p.Models) {
            out << YAML::BeginMap;
            text(out, "name", m.Name);
            text(out, "display_name", m.DisplayName);
            out << YAML::EndMap;
        }
        out << YAML::EndSeq;
    }
    if (!p.Durations.empty()) {
        out << YAML::Key << "durations" << YAML::Value << YAML::BeginSeq;
        for (int d : p.Durations)
            out << d;
        out << YAML::EndSeq;
    }
    if (p.DurationRange) {
        out << YAML::Key << "duration_range" << YAML::Value << YAML::BeginMap;
        integer(out, "min", p.DurationRange->Min);
        integer(out, "max", p.DurationRange->Max);
        integer(out, "default", p.DurationRange->Default);
        out << YAML::EndMap;
    }
    // Tests whether a value is present, not what it is: a fixed duration of 0 is written, while
    // max_images below is dropped at 0.
    if (p.FixedDuration)
        integer(out, "fixed_duration", *p.FixedDuration);
    if (!p.AspectRatios.empty())
        textList(out, "aspect_ratios", p.AspectRatios);
    // A record with all four flags false is still written, which keeps it distinct from an absent
    // one.
    if (p.Features) {
        out << YAML::Key << "features" << YAML::Value << YAML::BeginMap;
        flag(out, "supports_style", p.Features->SupportsStyle);
        flag(out, "supports_image", p.Features->SupportsImage);
        flag(out, "supports_storyboard", p.Features->SupportsStoryboard);
        flag(out, "supports_actor_video", p.Features->SupportsActorVideo);
        out << YAML::EndMap;
    }
    if (p.MaxImages != 0)
        integer(out, "max_images", p.MaxImages);
    if (!p.Sizes.empty())
        textList(out, "sizes", p.Sizes);
    out << YAML::EndMap;
}

// Writes `key: ~` for an absent record, else the record through `body`.
template <class T, class Body>
void record(YAML::Emitter& out, const char* key, const std::optional<T>& value, Body body) {
    // The key is written even without a record: the null makes the reader reset the field, whereas
    // a missing key would leave the default from DefaultConfig in place.
    out << YAML::Key << key << YAML::Value;
    if (!value) {
        out << YAML::Null;
        return;
    }
    out << YAML::BeginMap;
    // `body` writes only the keys inside the map and must close whatever it opens.
    body(*value);
    out << YAML::EndMap;
}

} // namespace

std::string toYaml(const Config& cfg) {
    YAML::Emitter out;
    out << YAML::BeginMap;
    text(out, "m_key", cfg.MKey);
    text(out, "z_key", cfg.ZKey);
    text(out, "llm_base_url", cfg.LLMBaseURL);
    text(out, "llm_api_key", cfg.LLMAPIKey);
    text(out, "video_dir", cfg.VideoDir);
    text(out, "thumb_dir", cfg.ThumbDir);
    text(out, "image_dir", cfg.ImageDir);
    integer(out, "server_port", cfg.ServerPort);
    integer(out, "poll_interval_sec", cfg.PollIntervalSec);
    integer(out, "poll_batch_size", cfg.PollBatchSize);
    record(out, "image_hosting", cfg.ImageHosting, [&](const ImageHostingConfig& h) {
        flag(out, "enabled", h.Enabled);
        text(out, "url", h.URL);
    });
    record(out, "update", cfg.Update, [&](const UpdateConfig& u) {
        flag(out, "enabled", u.Enabled);
        text(out, "check_url", u.CheckURL);
        text(out, "download_url", u.DownloadURL);
    });
    // std::map keeps the provider names sorted.
    record(out, "providers", cfg.Providers, [&](const Catalogue& providers) {
        for (const auto& [name, entry] : providers) {
            out << YAML::Key;
            // A reader takes a plain or quoted key of at most 1024 characters, and the settings
            // page may send any name: longer ones (up to four characters a byte once escaped) go
            // out as explicit "? name" keys, which have no such limit.
            if (name.size() > kLongestSimpleKeyBytes)
                out << YAML::LongKey;
            // Names need the same quoting as values, since a provider may be called 123 or on.
            scalar(out, name);
            out << YAML::Value;
            provider(out, entry);
        }
    });
    record(out, "header", cfg.Header, [&](const HeaderConfig& h) {
        text(out, "link_url", h.LinkURL);
        text(out, "link_text", h.LinkText);
        text(out, "qrcode_url", h.QRCodeURL);
    });
    record(out, "defaults", cfg.Defaults, [&](const DefaultsConfig& d) {
        text(out, "provider", d.Provider);
        text(out, "model", d.Model);
        text(out, "aspect_ratio", d.AspectRatio);
    });
    text(out, "m_base_url", cfg.MBaseURL);
    text(out, "z_base_url", cfg.ZBaseURL);
    textList(out, "allowed_origins", cfg.AllowedOrigins);
    integer(out, "gateway_concurrency", cfg.GatewayConcurrency);
    flag(out, "notifications", cfg.Notifications);
    integer(out, "max_download_mb", cfg.MaxDownloadMB);
    out << YAML::Key << "webhooks" << YAML::Value << YAML::BeginSeq;
    for (const auto& w : cfg.Webhooks) {
        out << YAML::BeginMap;
        text(out, "id", w.ID);
        text(out, "url", w.URL);
        textList(out, "events", w.Events);
        text(out, "format", w.Format);
        text(out, "secret", w.Secret);
        out << YAML::EndMap;
    }
    out << YAML::EndSeq;
    // readPrices clears its table before reading, so this map replaces the prices as a whole. A
    // provider without models goes out as {} and keeps its entry.
    out << YAML::Key << "model_prices" << YAML::Value << YAML::BeginMap;
    for (const auto& [provider, models] : cfg.Prices) {
        out << YAML::Key;
        scalar(out, provider);
        out << YAML::Value << YAML::BeginMap;
        for (const auto& [model, price] : models) {
            out << YAML::Key;
            scalar(out, model);
            out << YAML::Value << price;
        }
        out << YAML::EndMap;
    }
    out << YAML::EndMap;
    text(out, "cost_unit", cfg.CostUnit);
    // Written at 0 too, because a missing key would leave the default budget standing.
    out << YAML::Key << "daily_budget" << YAML::Value << cfg.DailyBudget;
    out << YAML::EndMap;

    // c_str() points into the emitter's own buffer, so the text is copied before `out` goes away.
    std::string yaml = out.c_str();
    yaml += '\n';
    return yaml;
}

} // namespace reelvane::config

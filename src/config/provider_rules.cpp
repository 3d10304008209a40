/*
 * Decides what a provider entry accepts, what duration it falls back on, and which entry applies
 * to a provider name. A limit that is not set restricts nothing. Lookups try the configured
 * catalogue first, and a name it lacks counts as enabled and takes its settings from the built-in
 * catalogue.
 */
#include "config/config.h"

#include <algorithm>

namespace reelvane::config {

namespace {

// A list of allowed texts that is empty allows everything.
bool allowedByList(const std::vector<std::string>& allowed, std::string_view value) {
    return allowed.empty() || std::ranges::find(allowed, value) != allowed.end();
}

} // namespace

std::vector<std::string> ProviderConfig::GetModelNames() const {
    std::vector<std::string> names;
    names.reserve(Models.size());
    for (const auto& model : Models)
        names.push_back(model.Name);
    return names;
}

bool ProviderConfig::IsValidModel(std::string_view name) const {
    return std::ranges::any_of(Models, [&](const ModelConfig& m) { return m.Name == name; });
}

// Fixed duration, then range, then list: an entry setting several is judged by the first only.
bool ProviderConfig::IsValidDuration(int seconds) const {
    if (FixedDuration)
        return seconds == *FixedDuration;
    // Both ends count: a range of 4 to 12 accepts 4 and 12 and refuses 13.
    if (DurationRange)
        return DurationRange->Min <= seconds && seconds <= DurationRange->Max;
    if (Durations.empty())
        return true;
    return std::ranges::find(Durations, seconds) != Durations.end();
}

bool ProviderConfig::IsValidAspectRatio(std::string_view ratio) const {
    return allowedByList(AspectRatios, ratio);
}

bool ProviderConfig::IsValidSize(std::string_view size) const {
    return allowedByList(Sizes, size);
}

// Follows the same precedence as IsValidDuration: with a fixed duration of 8 and a list of 5 and
// 10, the default is 8.
int ProviderConfig::GetDefaultDuration() const {
    if (FixedDuration)
        return *FixedDuration;
    if (DurationRange)
        return DurationRange->Default;
    if (!Durations.empty())
        return Durations.front();
    // Reached only when no duration limit is set, where IsValidDuration accepts any number, 10
    // included.
    return 10;
}

bool Config::IsConfigured() const {
    return !MKey.empty() || !ZKey.empty();
}

bool Config::IsProviderEnabled(std::string_view name) const {
    if (!Providers)
        return true;
    auto it = Providers->find(name);
    return it == Providers->end() || it->second.Enabled;
}

// A configured entry is returned as it stands, without filling its gaps from the built-in one. The
// result is a copy, so changing it leaves the configuration alone.
std::optional<ProviderConfig> Config::GetProviderConfig(std::string_view name) const {
    if (Providers) {
        if (auto it = Providers->find(name); it != Providers->end())
            return it->second;
    }
    auto builtIn = DefaultConfig();
    if (auto it = builtIn.Providers->find(name); it != builtIn.Providers->end())
        return std::move(it->second);
    return std::nullopt;
}

} // namespace reelvane::config

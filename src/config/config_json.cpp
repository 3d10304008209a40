/*
 * Turns settings records into Boost.JSON objects, with one overload per type. A catalogue calls
 * the overload for its entries, which in turn calls those for models, duration range and features.
 * The small records write all their keys even when the values are empty; a provider entry is built
 * key by key so that it can leave some out. The values are copied, so the result does not depend
 * on the record afterwards.
 */
#include "config/config_json.h"

#include <boost/json.hpp>

namespace reelvane::config {

namespace json = boost::json;

namespace {

json::array textArray(const std::vector<std::string>& values) {
    json::array arr;
    for (const auto& v : values)
        arr.emplace_back(v);
    return arr;
}

} // namespace

json::object toJson(const ModelConfig& m) {
    return {{"name", m.Name}, {"displayName", m.DisplayName}};
}

json::object toJson(const DurationRange& r) {
    return {{"min", r.Min}, {"max", r.Max}, {"default", r.Default}};
}

json::object toJson(const FeaturesConfig& f) {
    return {{"supportsStyle", f.SupportsStyle},
            {"supportsImage", f.SupportsImage},
            {"supportsStoryboard", f.SupportsStoryboard},
            {"supportsActorVideo", f.SupportsActorVideo}};
}

json::object toJson(const ProviderConfig& p) {
    // The object keeps insertion order, so the order of these blocks is the order of the keys in
    // the output.
    json::object o;
    o.emplace("enabled", p.Enabled);
    if (!p.DisplayName.empty())
        o.emplace("displayName", p.DisplayName);
    if (!p.Type.empty())
        o.emplace("type", p.Type);
    if (!p.Models.empty()) {
        json::array models;
        for (const auto& m : p.Models)
            models.emplace_back(toJson(m));
        o.emplace("models", std::move(models));
    }
    if (!p.Durations.empty()) {
        json::array durations;
        for (int d : p.Durations)
            durations.emplace_back(d);
        o.emplace("durations", std::move(durations));
    }
    // For the optional fields presence decides, not content: a fixed duration of 0 or features
    // with every flag off are still written, whereas a MaxImages of 0 is left out.
    if (p.DurationRange)
        o.emplace("durationRange", toJson(*p.DurationRange));
    if (p.FixedDuration)
        o.emplace("fixedDuration", *p.FixedDuration);
    if (!p.AspectRatios.empty())
        o.emplace("aspectRatios", textArray(p.AspectRatios));
    if (p.Features)
        o.emplace("features", toJson(*p.Features));
    if (p.MaxImages != 0)
        o.emplace("maxImages", p.MaxImages);
    if (!p.Sizes.empty())
        o.emplace("sizes", textArray(p.Sizes));
    return o;
}

json::object toJson(const Catalogue& catalogue) {
    json::object o;
    for (const auto& [name, entry] : catalogue)
        o.emplace(name, toJson(entry));
    return o;
}

json::object toJson(const HeaderConfig& h) {
    return {{"linkUrl", h.LinkURL}, {"linkText", h.LinkText}, {"qrcodeUrl", h.QRCodeURL}};
}

json::object toJson(const DefaultsConfig& d) {
    return {{"provider", d.Provider}, {"model", d.Model}, {"aspectRatio", d.AspectRatio}};
}

} // namespace reelvane::config

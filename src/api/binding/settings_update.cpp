/*
 * Decodes JSON bodies into settings values, without touching the stored settings. Each level of
 * the body gets its own ObjectReader, which gathers errors while the fields are read; an inner
 * reader's error is handed to the one around it, so it climbs to the top. Values may therefore be
 * half filled until the status is checked, which the public functions do before they return one.
 * The webhook decoder serves both the settings body and callers with a single target.
 */
#include "api/binding/settings_update.h"

#include "api/binding/json_body.h"
#include "api/binding/json_reader.h"

#include <boost/json.hpp>
#include <fmt/format.h>

namespace reelvane::api::binding {

namespace json = boost::json;

namespace {

constexpr std::string_view kRecord = "SettingsUpdate";

// Runs `fill` on the object at `key` when it is given; a non-object is a type error.
template <class Fill> void nested(ObjectReader& r, std::string_view key, Fill fill) {
    // A key that is not given returns before `fill` runs, so whatever `fill` would have set stays
    // unset.
    const json::value* v = r.find(key);
    if (!v)
        return;
    if (!v->is_object()) {
        r.setError(wrongType(r.where(key), "object", *v));
        return;
    }
    ObjectReader inner(v->get_object(), r.where(key));
    fill(inner);
    // The inner reader goes away at the end of this function; without this step its error would be
    // lost and the body would pass as good.
    if (auto st = inner.status(); !st)
        r.setError(st.error());
}

// Fills `out` only once the whole list has been read; a missing list or a bad item leaves it as it
// was.
void readModels(ObjectReader& r, std::vector<config::ModelConfig>& out) {
    const json::value* v = r.find("models");
    if (!v)
        return;
    const std::string where = r.where("models");
    if (!v->is_array()) {
        r.setError(wrongType(where, "array", *v));
        return;
    }
    std::vector<config::ModelConfig> models;
    for (std::size_t i = 0; i < v->get_array().size(); ++i) {
        const auto& item = v->get_array()[i];
        config::ModelConfig m;
        // A null item is not skipped: it adds a default ModelConfig, so [null, {"name":"a"}] gives
        // two models.
        if (!item.is_null()) {
            const std::string itemWhere = fmt::format("{}[{}]", where, i);
            if (!item.is_object()) {
                r.setError(wrongType(itemWhere, "object", item));
                return;
            }
            ObjectReader mr(item.get_object(), itemWhere);
            mr.text("name", m.Name);
            mr.text("displayName", m.DisplayName);
            if (auto st = mr.status(); !st) {
                r.setError(st.error());
                return;
            }
        }
        models.push_back(std::move(m));
    }
    out = std::move(models);
}

// Returns a provider even when a field was bad. The error stays in `r`, so the caller has to look
// at r.status() before using the result.
config::ProviderConfig readProvider(ObjectReader& r) {
    config::ProviderConfig p;
    r.flag("enabled", p.Enabled);
    r.text("displayName", p.DisplayName);
    r.text("type", p.Type);
    readModels(r, p.Models);
    r.intList("durations", p.Durations);
    nested(r, "durationRange", [&](ObjectReader& dr) {
        // Built afresh and assigned whole, so keys left out keep the defaults of DurationRange and
        // not values from the stored settings.
        config::DurationRange range;
        dr.integer("min", range.Min);
        dr.integer("max", range.Max);
        dr.integer("default", range.Default);
        p.DurationRange = range;
    });
    r.integer("fixedDuration", p.FixedDuration);
    r.textList("aspectRatios", p.AspectRatios);
    nested(r, "features", [&](ObjectReader& fr) {
        config::FeaturesConfig f;
        fr.flag("supportsStyle", f.SupportsStyle);
        fr.flag("supportsImage", f.SupportsImage);
        fr.flag("supportsStoryboard", f.SupportsStoryboard);
        fr.flag("supportsActorVideo", f.SupportsActorVideo);
        p.Features = f;
    });
    r.integer("maxImages", p.MaxImages);
    r.textList("sizes", p.Sizes);
    return p;
}

// Builds the catalogue aside and hands it over at the end. An empty object thus gives an empty
// catalogue, which differs from `out` staying unset when the key is missing.
void readProviders(ObjectReader& r, std::optional<config::Catalogue>& out) {
    nested(r, "providers", [&](ObjectReader& pr) {
        config::Catalogue catalogue;
        for (const auto& [name, entry] : pr.object()) {
            if (entry.is_null())
                continue;
            const std::string where = pr.where(name);
            if (!entry.is_object()) {
                pr.setError(wrongType(where, "object", entry));
                return;
            }
            ObjectReader er(entry.get_object(), where);
            // Each entry has its own reader, so this check stops at the first bad provider and its
            // message carries that provider's path.
            auto p = readProvider(er);
            if (auto st = er.status(); !st) {
                pr.setError(st.error());
                return;
            }
            catalogue.insert_or_assign(std::string(name), std::move(p));
        }
        out = std::move(catalogue);
    });
}

// An empty array sets `out` to an empty list, while a missing key leaves it unset; the caller
// needs that difference because a given list replaces the stored one.
void readWebhooks(ObjectReader& r, std::optional<std::vector<config::WebhookTarget>>& out) {
    const json::value* v = r.find("webhooks");
    if (!v)
        return;
    const std::string where = r.where("webhooks");
    if (!v->is_array()) {
        r.setError(wrongType(where, "array", *v));
        return;
    }
    std::vector<config::WebhookTarget> targets;
    for (std::size_t i = 0; i < v->get_array().size(); ++i) {
        // The index goes into the path, so an error in the second target names webhooks[1].
        auto target = bindWebhookTarget(v->get_array()[i], fmt::format("{}[{}]", where, i));
        if (!target) {
            r.setError(target.error());
            return;
        }
        targets.push_back(std::move(*target));
    }
    out = std::move(targets);
}

} // namespace

Result<config::WebhookTarget> bindWebhookTarget(const json::value& value, const std::string& where) {
    if (!value.is_object())
        return fail(wrongType(where, "object", value));
    ObjectReader r(value.get_object(), where);
    config::WebhookTarget t;
    r.text("id", t.ID);
    r.text("url", t.URL);
    r.textList("events", t.Events);
    r.text("format", t.Format);
    r.text("secret", t.Secret);
    // Covers a missing format and an explicit "" alike.
    if (t.Format.empty())
        t.Format = "json";
    if (auto st = r.status(); !st)
        return fail(st.error());
    return t;
}

Result<SettingsUpdate> bindSettingsUpdate(std::string_view body) {
    auto doc = parseJsonBody(body);
    if (!doc)
        return fail(doc.error());
    SettingsUpdate u;
    // Must come before the object test, which would turn null into a type error.
    if (doc->is_null())
        return u;
    if (!doc->is_object())
        return fail(wrongType(kRecord, "object", *doc));

    ObjectReader r(doc->get_object(), std::string(kRecord));
    r.text("mKey", u.MKey);
    r.text("zKey", u.ZKey);
    r.text("llmBaseUrl", u.LLMBaseURL);
    r.text("llmApiKey", u.LLMAPIKey);
    r.text("videoDir", u.VideoDir);
    r.text("thumbDir", u.ThumbDir);
    r.text("imageDir", u.ImageDir);
    r.integer("serverPort", u.ServerPort);
    r.integer("pollIntervalSec", u.PollIntervalSec);
    readProviders(r, u.Providers);
    nested(r, "header", [&](ObjectReader& hr) {
        config::HeaderConfig h;
        hr.text("linkUrl", h.LinkURL);
        hr.text("linkText", h.LinkText);
        hr.text("qrcodeUrl", h.QRCodeURL);
        u.Header = h;
    });
    // Looked up first so that Notifications stays unset when the key is not given. The starting
    // value of `on` does not reach a caller: the flag either overwrites it or leaves an error that
    // fails the bind below.
    if (r.find("notifications")) {
        bool on = true;
        r.flag("notifications", on);
        u.Notifications = on;
    }
    readWebhooks(r, u.Webhooks);
    // The one check for all the reads above, nested ones included; nothing of a partly bad body is
    // returned.
    if (auto st = r.status(); !st)
        return fail(st.error());
    return u;
}

// Folds each failure into "none": bad JSON, a body that is no object, a path of the wrong type and
// an empty path look the same to the caller.
std::optional<std::string> bindOpenFolderPath(std::string_view body) {
    auto doc = parseJsonBody(body);
    if (!doc || !doc->is_object())
        return std::nullopt;
    ObjectReader r(doc->get_object(), "");
    std::string path;
    r.text("filePath", path);
    if (!r.ok() || path.empty())
        return std::nullopt;
    return path;
}

} // namespace reelvane::api::binding

/*
 * Fetches a JSON release record and compares its tag with the running version. The constructor
 * settles both addresses and builds the client once; each check then fetches, validates and
 * compares, only reading those members. Failures travel up as error results that gain a prefix on
 * the way, so the caller gets either a filled answer or one readable text. The download address
 * comes from the settings or defaults, not from the feed's reply.
 */
#include "updater/updater.h"

#include "updater/version_compare.h"
#include "version/version.h"

#include <boost/json.hpp>
#include <fmt/format.h>

namespace reelvane::updater {

namespace json = boost::json;

namespace {

// Each field falls back on its own: settings that fill in only CheckURL still get the default
// download address.
std::string pick(const std::optional<config::UpdateConfig>& settings,
                 std::string config::UpdateConfig::*field, const std::string& fallback) {
    if (settings && !((*settings).*field).empty())
        return (*settings).*field;
    return fallback;
}

std::string textOf(const json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

} // namespace

json::object toJson(const UpdateInfo& info) {
    json::object o;
    o.emplace("hasUpdate", info.HasUpdate);
    o.emplace("currentVersion", info.CurrentVersion);
    o.emplace("latestVersion", info.LatestVersion);
    o.emplace("releaseNotes", info.ReleaseNotes);
    o.emplace("downloadUrl", info.DownloadURL);
    o.emplace("publishedAt", info.PublishedAt);
    return o;
}

Updater::Updater(const std::optional<config::UpdateConfig>& settings)
    : client_(httputil::NewClient({httputil::WithTimeout(kTimeout), httputil::WithMaxRetries(0),
                                   httputil::WithMaxBodyBytes(kMaxBodyBytes)})) {
    // Copied by value, so both picks below are independent of how long the default config object
    // lives.
    const auto defaults = *config::DefaultConfig().Update;
    checkURL_ = pick(settings, &config::UpdateConfig::CheckURL, defaults.CheckURL);
    downloadURL_ = pick(settings, &config::UpdateConfig::DownloadURL, defaults.DownloadURL);
}

Result<Updater::Release> Updater::getLatestRelease(std::stop_token token) const {
    httputil::Request request;
    request.url = checkURL_;
    request.headers = {{"Accept", "application/json"},
                       {"User-Agent", std::string("reelvane-desktop/") + version::Version}};
    const httputil::Response response = TRY(client_.Send(token, request));
    if (response.status != 200)
        return fail(fmt::format("HTTP 状态码: {}", response.status));

    // With an error code passed in, malformed JSON is reported through ec instead of being thrown.
    boost::system::error_code ec;
    const json::value doc = json::parse(response.body, ec);
    if (ec)
        return fail(Error(ec.message()).wrap("解析响应失败"));
    if (!doc.is_object())
        return fail(Error("应为 JSON 对象").wrap("解析响应失败"));
    const auto& o = doc.as_object();
    // A field of the wrong type, such as a number in tag_name, fails the whole check. A missing or
    // null one passes and becomes empty text through textOf.
    for (const char* key : {"tag_name", "body", "published_at"}) {
        const auto* v = o.if_contains(key);
        if (v && !v->is_string() && !v->is_null())
            return fail(Error(fmt::format("{} 应为文本", key)).wrap("解析响应失败"));
    }
    return Release{textOf(o, "tag_name"), textOf(o, "body"), textOf(o, "published_at")};
}

Result<UpdateInfo> Updater::CheckUpdate(std::stop_token token) const {
    auto release = getLatestRelease(token);
    if (!release)
        return fail(release.error().wrap("获取最新版本失败"));
    std::string latest = release->TagName;
    // The tag "v1.6.0" is reported as "1.6.0". The empty test must come first, since front() is
    // undefined on an empty string.
    if (!latest.empty() && latest.front() == 'v')
        latest.erase(0, 1);
    UpdateInfo info;
    // Compared before latest is moved into the result below; afterwards its content is
    // unspecified.
    info.HasUpdate = compareVersions(latest, version::Version) > 0;
    info.CurrentVersion = version::Version;
    info.LatestVersion = std::move(latest);
    info.ReleaseNotes = std::move(release->Body);
    info.DownloadURL = downloadURL_;
    info.PublishedAt = std::move(release->PublishedAt);
    return info;
}

std::shared_ptr<Updater> New(const std::optional<config::UpdateConfig>& settings) {
    return std::make_shared<Updater>(settings);
}

} // namespace reelvane::updater

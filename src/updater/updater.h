#pragma once

#include "config/config.h"
#include "httputil/client.h"
#include "support/error.h"

#include <boost/json/fwd.hpp>

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace reelvane::updater {

// The answer of one release check.
struct UpdateInfo {
    bool HasUpdate = false;
    std::string CurrentVersion;
    std::string LatestVersion;
    std::string ReleaseNotes;
    std::string DownloadURL;
    std::string PublishedAt;
};

// hasUpdate, currentVersion, latestVersion, releaseNotes, downloadUrl, publishedAt.
boost::json::object toJson(const UpdateInfo& info);

// Asks the release feed for its latest release and compares it with the running version. Holds no
// changing state: checks may run at the same time.
class Updater {
public:
    // An exchange (connect, send, the whole body) gets this long.
    static constexpr std::chrono::seconds kTimeout{5};
    // A feed answer is a small record; anything bigger is not one.
    static constexpr std::size_t kMaxBodyBytes = 1 << 20;

    // The settings' check_url and download_url when not empty, else the built-in addresses.
    explicit Updater(const std::optional<config::UpdateConfig>& settings);

    Result<UpdateInfo> CheckUpdate(std::stop_token token) const;
    const std::string& GetDownloadURL() const { return downloadURL_; }
    const std::string& GetCheckURL() const { return checkURL_; }

private:
    struct Release {
        std::string TagName;
        std::string Body;
        std::string PublishedAt;
    };
    Result<Release> getLatestRelease(std::stop_token token) const;

    std::string checkURL_;
    std::string downloadURL_;
    httputil::Client client_;
};

std::shared_ptr<Updater> New(const std::optional<config::UpdateConfig>& settings);

} // namespace reelvane::updater

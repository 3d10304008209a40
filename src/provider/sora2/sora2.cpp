/*
 * Turns submit parameters into the JSON job body of the M-channel gateway and leaves the exchange
 * itself to the mchannel functions, steered by Sora2Dialect. Submit and Poll each take one config
 * snapshot and read both address and key from it, so a config change in between cannot mix old and
 * new values. ValidateParams reports broken rules as messages; Submit does not call it and
 * replaces a refused duration by itself.
 */
#include "provider/sora2/sora2.h"

#include "provider/mchannel/protocol.h"
#include "provider/validation.h"

#include <boost/json/array.hpp>
#include <fmt/format.h>

#include <algorithm>

namespace reelvane::provider::sora2 {

namespace {

constexpr std::string_view kName = "sora2m";
// Further images are dropped without a message: seven addresses give a body with the first five.
constexpr std::size_t kMaxImages = 5;

// Works on the caller's snapshot, so Submit corrects the duration with the same settings it sends
// the job with.
int correctedDuration(const config::Config& cfg, int duration) {
    const auto entry = cfg.GetProviderConfig(kName);
    if (!entry || entry->IsValidDuration(duration))
        return duration;
    return entry->GetDefaultDuration();
}

} // namespace

int Sora2Provider::correctDuration(std::string_view, int duration) const {
    return correctedDuration(*cfg_->snapshot(), duration);
}

boost::json::object buildSubmitBody(const SubmitParams& params, int duration) {
    // Boost.JSON keeps insertion order, so the order of these assignments is the order of the
    // keys; a new key goes in at its alphabetical place.
    boost::json::object body;
    if (!params.ActorVideoTimestamp.empty())
        body["actor_video_timestamp"] = params.ActorVideoTimestamp;
    if (!params.ActorVideoURL.empty())
        body["actor_video_url"] = params.ActorVideoURL;
    body["aspect_ratio"] = params.AspectRatio;
    body["duration"] = duration;
    if (!params.ImageURLs.empty()) {
        boost::json::array images;
        const auto count = std::min(params.ImageURLs.size(), kMaxImages);
        for (std::size_t i = 0; i < count; ++i)
            images.emplace_back(params.ImageURLs[i]);
        body["image_urls"] = std::move(images);
    }
    body["model"] = params.Model;
    body["private"] = params.Private;
    body["prompt"] = params.Prompt;
    // Sent when true and left out otherwise, unlike private and watermark, which also travel as
    // false.
    if (params.Storyboard)
        body["storyboard"] = true;
    if (!params.Style.empty())
        body["style"] = params.Style;
    if (params.Thumbnail)
        body["thumbnail"] = true;
    body["watermark"] = params.Watermark;
    return body;
}

Result<SubmitResult> Sora2Provider::Submit(std::stop_token token,
                                           const SubmitParams& params) const {
    const auto cfg = cfg_->snapshot();
    const boost::json::value body =
        buildSubmitBody(params, correctedDuration(*cfg, params.Duration));
    return mchannel::submitJob(client_, std::move(token), cfg->MBaseURL, cfg->MKey, body,
                               mchannel::Sora2Dialect);
}

Result<PollResult> Sora2Provider::Poll(std::stop_token token,
                                       const std::string& externalTaskId) const {
    const auto cfg = cfg_->snapshot();
    return mchannel::pollJob(client_, std::move(token), cfg->MBaseURL, cfg->MKey, externalTaskId,
                             mchannel::Sora2Dialect);
}

ValidationResult Sora2Provider::ValidateParams(const SubmitParams& params) const {
    ValidationResult result;
    const auto entry = checkPromptAndModel(*cfg_->snapshot(), kName, params, result);
    if (!entry)
        return result;
    // With Durations of 10 and 15, a refused 12 gives "时长必须是 [10 15] 秒"; an entry without a list
    // names the refused value instead.
    if (!entry->IsValidDuration(params.Duration)) {
        result.add(entry->Durations.empty()
                       ? fmt::format("无效的时长: {}", params.Duration)
                       : fmt::format("时长必须是 {} 秒", listText(entry->Durations)));
    }
    if (!entry->IsValidAspectRatio(params.AspectRatio))
        result.add(invalidRatioMessage(params.AspectRatio, *entry));
    return result;
}

std::shared_ptr<Sora2Provider> NewSora2Provider(std::shared_ptr<config::ConfigStore> cfg,
                                                ClientOverrides overrides) {
    return std::make_shared<Sora2Provider>(std::move(cfg), std::move(overrides));
}

} // namespace reelvane::provider::sora2

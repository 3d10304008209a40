/*
 * Builds the JSON job body for Veo 3.1 and passes it to the shared mchannel functions with
 * Veo3Dialect. The duration comes from the catalogue through sentDuration, so the one in the
 * submit parameters is not read anywhere here. Submit and Poll each work from a single config
 * snapshot, which keeps address and key in step.
 */
#include "provider/veo3m/veo3m.h"

#include "provider/mchannel/protocol.h"
#include "provider/validation.h"

#include <boost/json/array.hpp>

namespace reelvane::provider::veo3m {

namespace {

constexpr std::string_view kName = "veo3m";

} // namespace

// A missing entry and an entry without a fixed duration both lead to 8, while a FixedDuration of 6
// gives 6.
int sentDuration(const config::Config& cfg) {
    const auto entry = cfg.GetProviderConfig(kName);
    return entry && entry->FixedDuration ? *entry->FixedDuration : 8;
}

boost::json::object buildSubmitBody(const SubmitParams& params, int duration) {
    // Keys keep the order in which they are assigned, so a new one belongs at its alphabetical
    // place.
    boost::json::object body;
    body["aspect_ratio"] = params.AspectRatio;
    body["duration"] = duration;
    if (!params.ImageURLs.empty()) {
        boost::json::array images;
        // Every address is passed on, in the order given; no upper count applies here.
        for (const auto& url : params.ImageURLs)
            images.emplace_back(url);
        body["image_urls"] = std::move(images);
    }
    body["model"] = params.Model;
    body["prompt"] = params.Prompt;
    return body;
}

Result<SubmitResult> Veo3MProvider::Submit(std::stop_token token,
                                           const SubmitParams& params) const {
    const auto cfg = cfg_->snapshot();
    const boost::json::value body = buildSubmitBody(params, sentDuration(*cfg));
    return mchannel::submitJob(client_, std::move(token), cfg->MBaseURL, cfg->MKey, body,
                               mchannel::Veo3Dialect);
}

Result<PollResult> Veo3MProvider::Poll(std::stop_token token,
                                       const std::string& externalTaskId) const {
    const auto cfg = cfg_->snapshot();
    return mchannel::pollJob(client_, std::move(token), cfg->MBaseURL, cfg->MKey, externalTaskId,
                             mchannel::Veo3Dialect);
}

// There is no duration check, because a request for 15 seconds is sent with the catalogue's value
// anyway.
ValidationResult Veo3MProvider::ValidateParams(const SubmitParams& params) const {
    ValidationResult result;
    const auto entry = checkPromptAndModel(*cfg_->snapshot(), kName, params, result);
    if (!entry)
        return result;
    if (!entry->IsValidAspectRatio(params.AspectRatio))
        result.add(invalidRatioMessage(params.AspectRatio, *entry));
    return result;
}

std::shared_ptr<Veo3MProvider> NewVeo3MProvider(std::shared_ptr<config::ConfigStore> cfg,
                                                ClientOverrides overrides) {
    return std::make_shared<Veo3MProvider>(std::move(cfg), std::move(overrides));
}

} // namespace reelvane::provider::veo3m

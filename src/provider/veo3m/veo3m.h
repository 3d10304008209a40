#pragma once

#include "provider/gateway_provider.h"

#include <boost/json/object.hpp>

#include <memory>

// veo3m: Veo 3.1 on the M-channel gateway. Its videos have one length, set by the catalogue.
namespace reelvane::provider::veo3m {

class Veo3MProvider final : public VideoProvider {
public:
    explicit Veo3MProvider(std::shared_ptr<config::ConfigStore> cfg, ClientOverrides overrides = {})
        : VideoProvider(std::move(cfg), overrides) {}

    std::string DisplayName() const override { return "Veo 3.1 (M渠道)"; }
    std::string Name() const override { return "veo3m"; }
    Result<PollResult> Poll(std::stop_token token,
                            const std::string& externalTaskId) const override;
    Result<SubmitResult> Submit(std::stop_token token, const SubmitParams& params) const override;
    ValidationResult ValidateParams(const SubmitParams& params) const override;
    std::string GatewayURL() const override { return cfg_->snapshot()->MBaseURL; }
};

std::shared_ptr<Veo3MProvider> NewVeo3MProvider(std::shared_ptr<config::ConfigStore> cfg,
                                                ClientOverrides overrides = {});

// The duration sent whatever was asked: the catalogue's fixed duration, else 8.
int sentDuration(const config::Config& cfg);

// The gateway's job body, keys in alphabetical order.
boost::json::object buildSubmitBody(const SubmitParams& params, int duration);

} // namespace reelvane::provider::veo3m

#pragma once

#include "provider/gateway_provider.h"

#include <boost/json/object.hpp>

#include <memory>

// sora2m: Sora 2 on the M-channel gateway.
namespace reelvane::provider::sora2 {

class Sora2Provider final : public VideoProvider {
public:
    explicit Sora2Provider(std::shared_ptr<config::ConfigStore> cfg, ClientOverrides overrides = {})
        : VideoProvider(std::move(cfg), overrides) {}

    std::string DisplayName() const override { return "Sora 2.0 (M渠道)"; }
    std::string Name() const override { return "sora2m"; }
    Result<PollResult> Poll(std::stop_token token,
                            const std::string& externalTaskId) const override;
    Result<SubmitResult> Submit(std::stop_token token, const SubmitParams& params) const override;
    ValidationResult ValidateParams(const SubmitParams& params) const override;
    std::string GatewayURL() const override { return cfg_->snapshot()->MBaseURL; }

    // A duration the catalogue entry refuses becomes the entry's default; without an entry the
    // duration stays as asked.
    int correctDuration(std::string_view model, int duration) const;
};

std::shared_ptr<Sora2Provider> NewSora2Provider(std::shared_ptr<config::ConfigStore> cfg,
                                                ClientOverrides overrides = {});

// The gateway's job body, keys in alphabetical order.
boost::json::object buildSubmitBody(const SubmitParams& params, int duration);

} // namespace reelvane::provider::sora2

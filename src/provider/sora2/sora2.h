#pragma once

#include "config/config_store.h"
#include "httputil/client.h"
#include "provider/gateway_client.h"
#include "provider/provider.h"

#include <boost/json/object.hpp>

#include <memory>

// sora2m: Sora 2 on the M-channel gateway.
namespace reelvane::provider::sora2 {

class Sora2Provider final : public Provider {
public:
    // The gateway client takes 60 s per exchange, 3 retries, 2 s between; `overrides` follow.
    explicit Sora2Provider(std::shared_ptr<config::ConfigStore> cfg,
                           ClientOverrides overrides = {});

    std::string DisplayName() const override { return "Sora 2.0 (M渠道)"; }
    std::string Name() const override { return "sora2m"; }
    Result<PollResult> Poll(std::stop_token token,
                            const std::string& externalTaskId) const override;
    Result<SubmitResult> Submit(std::stop_token token, const SubmitParams& params) const override;
    ProviderType Type() const override { return TypeVideo; }
    ValidationResult ValidateParams(const SubmitParams& params) const override;
    std::string GatewayURL() const override { return cfg_->snapshot()->MBaseURL; }

    const httputil::ClientSettings& clientSettings() const { return client_.settings(); }

    // A duration the catalogue entry refuses becomes the entry's default; without an entry the
    // duration stays as asked.
    int correctDuration(std::string_view model, int duration) const;

private:
    std::shared_ptr<config::ConfigStore> cfg_;
    httputil::Client client_;
};

std::shared_ptr<Sora2Provider> NewSora2Provider(std::shared_ptr<config::ConfigStore> cfg,
                                                ClientOverrides overrides = {});

// The gateway's job body, keys in alphabetical order.
boost::json::object buildSubmitBody(const SubmitParams& params, int duration);

} // namespace reelvane::provider::sora2

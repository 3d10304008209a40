#pragma once

#include "config/config_store.h"
#include "httputil/client.h"
#include "provider/gateway_client.h"
#include "provider/provider.h"

#include <boost/json/object.hpp>

#include <memory>

// veo3m: Veo 3.1 on the M-channel gateway. Its videos have one length, set by the catalogue.
namespace reelvane::provider::veo3m {

class Veo3MProvider final : public Provider {
public:
    // The gateway client takes 60 s per exchange, 3 retries, 2 s between; `overrides` follow.
    explicit Veo3MProvider(std::shared_ptr<config::ConfigStore> cfg,
                           ClientOverrides overrides = {});

    std::string DisplayName() const override { return "Veo 3.1 (M渠道)"; }
    std::string Name() const override { return "veo3m"; }
    Result<PollResult> Poll(std::stop_token token,
                            const std::string& externalTaskId) const override;
    Result<SubmitResult> Submit(std::stop_token token, const SubmitParams& params) const override;
    ProviderType Type() const override { return TypeVideo; }
    ValidationResult ValidateParams(const SubmitParams& params) const override;
    std::string GatewayURL() const override { return cfg_->snapshot()->MBaseURL; }

    const httputil::ClientSettings& clientSettings() const { return client_.settings(); }

private:
    std::shared_ptr<config::ConfigStore> cfg_;
    httputil::Client client_;
};

std::shared_ptr<Veo3MProvider> NewVeo3MProvider(std::shared_ptr<config::ConfigStore> cfg,
                                                ClientOverrides overrides = {});

// The duration sent whatever was asked: the catalogue's fixed duration, else 8.
int sentDuration(const config::Config& cfg);

// The gateway's job body, keys in alphabetical order.
boost::json::object buildSubmitBody(const SubmitParams& params, int duration);

} // namespace reelvane::provider::veo3m

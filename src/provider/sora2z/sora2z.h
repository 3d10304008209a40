#pragma once

#include "config/config_store.h"
#include "httputil/client.h"
#include "httputil/multipart.h"
#include "provider/gateway_client.h"
#include "provider/provider.h"

#include <memory>
#include <vector>

// sora2z: Sora 2 on the Z-channel gateway, which takes jobs as form posts at "/v1/videos" and
// reports on them at "/v1/videos/<id>" as flat job records.
namespace reelvane::provider::sora2z {

class Sora2ZProvider final : public Provider {
public:
    // The gateway client takes 60 s per exchange, 3 retries, 2 s between; `overrides` follow.
    explicit Sora2ZProvider(std::shared_ptr<config::ConfigStore> cfg,
                            ClientOverrides overrides = {});

    std::string DisplayName() const override { return "Sora 2.0 (Z渠道)"; }
    std::string Name() const override { return "sora2z"; }
    Result<PollResult> Poll(std::stop_token token,
                            const std::string& externalTaskId) const override;
    Result<SubmitResult> Submit(std::stop_token token, const SubmitParams& params) const override;
    ProviderType Type() const override { return TypeVideo; }
    ValidationResult ValidateParams(const SubmitParams& params) const override;
    std::string GatewayURL() const override { return cfg_->snapshot()->ZBaseURL; }

    const httputil::ClientSettings& clientSettings() const { return client_.settings(); }

    // Clamped into the catalogue entry's range; unchanged without an entry or a range.
    int correctDuration(std::string_view model, int duration) const;

private:
    std::shared_ptr<config::ConfigStore> cfg_;
    httputil::Client client_;
};

std::shared_ptr<Sora2ZProvider> NewSora2ZProvider(std::shared_ptr<config::ConfigStore> cfg,
                                                  ClientOverrides overrides = {});

// "16:9" -> "16x9".
std::string convertAspectRatio(std::string_view ratio);

// The form fields of a job, in the order they are sent.
std::vector<httputil::FormField> buildSubmitFields(const SubmitParams& params, int seconds);

// The answer decoding on its own, for tests.
SubmitResult readSubmitAnswer(std::string_view body);
PollResult readPollAnswer(std::string_view body);

} // namespace reelvane::provider::sora2z

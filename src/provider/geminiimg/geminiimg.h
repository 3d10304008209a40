#pragma once

#include "config/config_store.h"
#include "httputil/client.h"
#include "provider/gateway_client.h"
#include "provider/provider.h"

#include <memory>

// geminiimg: still images from the Z-channel gateway's generateContent call. The image comes back
// in the answer and is stored in image_dir at once, so a submission is already complete.
namespace reelvane::provider::geminiimg {

class GeminiImgProvider final : public Provider {
public:
    // The gateway client takes 180 s per exchange, 2 retries, 3 s between; `overrides` follow.
    explicit GeminiImgProvider(std::shared_ptr<config::ConfigStore> cfg,
                               ClientOverrides overrides = {});

    std::string DisplayName() const override { return "Gemini 图片生成 (Z渠道)"; }
    std::string Name() const override { return "geminiimg"; }
    // Nothing to ask: a submitted image is finished.
    Result<PollResult> Poll(std::stop_token token,
                            const std::string& externalTaskId) const override;
    Result<SubmitResult> Submit(std::stop_token token, const SubmitParams& params) const override;
    ProviderType Type() const override { return TypeImage; }
    ValidationResult ValidateParams(const SubmitParams& params) const override;
    std::string GatewayURL() const override { return cfg_->snapshot()->ZBaseURL; }

    const httputil::ClientSettings& clientSettings() const { return client_.settings(); }

private:
    std::shared_ptr<config::ConfigStore> cfg_;
    httputil::Client client_;
};

std::shared_ptr<GeminiImgProvider> NewGeminiImgProvider(std::shared_ptr<config::ConfigStore> cfg,
                                                        ClientOverrides overrides = {});

} // namespace reelvane::provider::geminiimg

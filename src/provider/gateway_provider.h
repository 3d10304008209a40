#pragma once

#include "config/config_store.h"
#include "httputil/client.h"
#include "provider/gateway_client.h"
#include "provider/provider.h"

#include <initializer_list>
#include <memory>

namespace reelvane::provider {

// What every gateway provider holds: the settings store, read afresh at each call, and its own
// gateway client.
class GatewayProvider : public Provider {
public:
    const httputil::ClientSettings& clientSettings() const { return client_.settings(); }

protected:
    // The client takes `own` settings, then `overrides`.
    GatewayProvider(std::shared_ptr<config::ConfigStore> cfg,
                    std::initializer_list<httputil::ClientOption> own,
                    const ClientOverrides& overrides)
        : cfg_(std::move(cfg)), client_(makeGatewayClient(own, overrides)) {}

    std::shared_ptr<config::ConfigStore> cfg_;
    httputil::Client client_;
};

// A provider of videos. Its gateway client takes 60 s per exchange, 3 retries, 2 s between;
// `overrides` follow.
class VideoProvider : public GatewayProvider {
public:
    ProviderType Type() const override { return TypeVideo; }

protected:
    VideoProvider(std::shared_ptr<config::ConfigStore> cfg, const ClientOverrides& overrides)
        : GatewayProvider(std::move(cfg),
                          {httputil::WithTimeout(std::chrono::seconds(60)),
                           httputil::WithMaxRetries(3),
                           httputil::WithRetryDelay(std::chrono::seconds(2))},
                          overrides) {}
};

} // namespace reelvane::provider

#pragma once

#include "config/config_store.h"
#include "support/error.h"

#include <functional>
#include <memory>
#include <string>

namespace reelvane::app {

// A stand-in for the gateways and the image host, started for one run.
struct DemoGateway {
    std::string baseUrl;
    std::string mBaseUrl;
    std::string zBaseUrl;
    std::string imageHostUrl;
    std::string mKey;
    std::string zKey;
    // Keeps the stand-in serving; released after the queue has stopped.
    std::shared_ptr<void> running;
};

using DemoGatewayStarter = std::function<Result<DemoGateway>()>;

// Points the M and Z channels and the image host at `gateway`, for this run only.
config::ConfigStore::Override demoOverride(const DemoGateway& gateway);

} // namespace reelvane::app

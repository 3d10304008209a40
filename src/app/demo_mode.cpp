#include "app/demo_mode.h"

namespace reelvane::app {

config::ConfigStore::Override demoOverride(const DemoGateway& gateway) {
    // Only the addresses and keys: the stand-in's lifetime stays with whoever started it.
    DemoGateway addresses = gateway;
    addresses.running.reset();
    return [addresses = std::move(addresses)](config::Config& cfg) {
        cfg.MKey = addresses.mKey;
        cfg.ZKey = addresses.zKey;
        cfg.MBaseURL = addresses.mBaseUrl;
        cfg.ZBaseURL = addresses.zBaseUrl;
        cfg.ImageHosting = config::ImageHostingConfig{true, addresses.imageHostUrl};
    };
}

} // namespace reelvane::app

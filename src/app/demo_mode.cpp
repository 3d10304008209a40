#include "app/demo_mode.h"

namespace reelvane::app {

config::ConfigStore::Override demoOverride(const DemoGateway& gateway) {
    return [gateway = DemoGateway{gateway.baseUrl, gateway.mBaseUrl, gateway.zBaseUrl,
                                  gateway.imageHostUrl, gateway.mKey, gateway.zKey,
                                  nullptr}](config::Config& cfg) {
        cfg.MKey = gateway.mKey;
        cfg.ZKey = gateway.zKey;
        cfg.MBaseURL = gateway.mBaseUrl;
        cfg.ZBaseURL = gateway.zBaseUrl;
        cfg.ImageHosting = config::ImageHostingConfig{true, gateway.imageHostUrl};
    };
}

} // namespace reelvane::app

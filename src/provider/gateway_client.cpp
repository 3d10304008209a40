/*
 * Merges a provider's own client options with the overrides and hands them to the HTTP client as
 * one function.
 */
#include "provider/gateway_client.h"

namespace reelvane::provider {

httputil::Client makeGatewayClient(std::initializer_list<httputil::ClientOption> own,
                                   const ClientOverrides& overrides) {
    std::vector<httputil::ClientOption> all(own);
    all.insert(all.end(), overrides.begin(), overrides.end());
    // `all` is captured by value because the local vector dies on return.
    return httputil::NewClient({[all](httputil::ClientSettings& settings) {
        for (const auto& option : all)
            option(settings);
    }});
}

} // namespace reelvane::provider

#pragma once

#include "provider/provider.h"

#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace reelvane::provider {

// The providers by name. Registration happens at start-up; lookups come from any thread.
class Registry {
public:
    Registry() = default;
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // Stores `provider` under its Name(), replacing one of the same name.
    void Register(std::shared_ptr<Provider> provider);
    // The provider of that name, or null.
    std::shared_ptr<Provider> Get(std::string_view name) const;
    bool Has(std::string_view name) const;
    // One record per provider; callers must not rely on the order.
    std::vector<ProviderInfo> GetAllInfo() const;

private:
    mutable std::shared_mutex mu_;
    std::map<std::string, std::shared_ptr<Provider>, std::less<>> providers_;
};

std::shared_ptr<Registry> NewRegistry();

} // namespace reelvane::provider

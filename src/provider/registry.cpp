/*
 * Keeps one shared provider per name behind a reader-writer lock, held exclusively to register and
 * shared to look up or list. Callers get their own shared_ptr, so a provider that is replaced
 * lives on while someone still holds it.
 */
#include "provider/registry.h"

#include <mutex>

namespace reelvane::provider {

void Registry::Register(std::shared_ptr<Provider> provider) {
    if (!provider)
        return;
    // Read before `provider` is moved into the map.
    auto name = provider->Name();
    std::unique_lock lock(mu_);
    providers_.insert_or_assign(std::move(name), std::move(provider));
}

std::shared_ptr<Provider> Registry::Get(std::string_view name) const {
    std::shared_lock lock(mu_);
    auto it = providers_.find(name);
    return it == providers_.end() ? nullptr : it->second;
}

bool Registry::Has(std::string_view name) const {
    // Takes no lock itself: `Get` does, and one thread must not lock `mu_` twice.
    return Get(name) != nullptr;
}

std::vector<ProviderInfo> Registry::GetAllInfo() const {
    std::shared_lock lock(mu_);
    std::vector<ProviderInfo> infos;
    infos.reserve(providers_.size());
    for (const auto& [name, provider] : providers_)
        infos.push_back({name, provider->DisplayName(), std::string(provider->Type())});
    return infos;
}

std::shared_ptr<Registry> NewRegistry() {
    return std::make_shared<Registry>();
}

} // namespace reelvane::provider

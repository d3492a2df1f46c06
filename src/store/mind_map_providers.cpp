/*
 * Keeps a list of providers and finds one by id or by type. Lookups walk the list from the front,
 * so the earliest registered match wins, and the result is null when nothing fits. The static
 * localProvider() is a lookup by ProviderType::Local in the shared registry.
 */
#include "store/mind_map_providers.h"

#include "store/mind_map_provider.h"

namespace quorvix {

MindMapProviders &MindMapProviders::instance() {
    // Never released: providers may still be referred to while the process ends.
    static MindMapProviders *registry = new MindMapProviders;
    return *registry;
}

std::shared_ptr<MindMapProvider> MindMapProviders::localProvider() {
    return instance().getLocalProvider();
}

void MindMapProviders::registerProvider(const std::shared_ptr<MindMapProvider> &provider) {
    if (!provider || m_providers.contains(provider))
        return;
    m_providers.append(provider);
}

void MindMapProviders::unregisterProvider(const MindMapProvider *provider) {
    // Compares raw addresses, so a provider can be removed without a shared pointer to it; an
    // unknown or null pointer removes nothing.
    m_providers.removeIf(
        [provider](const std::shared_ptr<MindMapProvider> &p) { return p.get() == provider; });
}

std::shared_ptr<MindMapProvider> MindMapProviders::getLocalProvider() const {
    return getProviderByType(ProviderType::Local);
}

std::shared_ptr<MindMapProvider> MindMapProviders::getProviderById(const QString &id) const {
    // Qt treats a null and an empty string as equal, so without this test a null id would match a
    // provider whose id is empty.
    if (id.isNull())
        return nullptr;
    for (const auto &provider : m_providers) {
        if (provider->id() == id)
            return provider;
    }
    return nullptr;
}

std::shared_ptr<MindMapProvider> MindMapProviders::getProviderByType(ProviderType type) const {
    for (const auto &provider : m_providers) {
        if (provider->type() == type)
            return provider;
    }
    return nullptr;
}

void MindMapProviders::validateOpenStorages() {
    // A copy: validating may make a provider unregister itself or another.
    const auto providers = m_providers;
    // The copied pointers also keep a provider alive, and still visited, if it is unregistered
    // during the loop.
    for (const auto &provider : providers)
        provider->validateOpenStorages();
}

} // namespace quorvix

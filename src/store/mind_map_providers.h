#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "store/provider_type.h"

namespace quorvix {

class MindMapProvider;

// The registry of providers, in registration order. The shared registry is made
// on first use and lives until the process ends. Main thread only.
class MindMapProviders {
public:
    MindMapProviders() = default;
    MindMapProviders(const MindMapProviders &) = delete;
    MindMapProviders &operator=(const MindMapProviders &) = delete;

    static MindMapProviders &instance();
    static std::shared_ptr<MindMapProvider> localProvider();

    // Appended unless null or already registered.
    void registerProvider(const std::shared_ptr<MindMapProvider> &provider);
    void unregisterProvider(const MindMapProvider *provider);

    std::shared_ptr<MindMapProvider> getLocalProvider() const;
    // The first provider whose id equals the string exactly; null for a null string.
    std::shared_ptr<MindMapProvider> getProviderById(const QString &id) const;
    // The first provider of that type.
    std::shared_ptr<MindMapProvider> getProviderByType(ProviderType type) const;
    void validateOpenStorages();
    const QList<std::shared_ptr<MindMapProvider>> &providers() const { return m_providers; }

private:
    QList<std::shared_ptr<MindMapProvider>> m_providers;
};

} // namespace quorvix

#pragma once

#include <QString>

#include <memory>

namespace quorvix {

class MindMapProvider;

// The token of the one editor document allowed to save a map, named by
// (provider id, map id). Other editors that show the same map are read-only.
class StorageWriteLock {
public:
    StorageWriteLock() = default;
    StorageWriteLock(const QString &providerId, const QString &mindMapId)
        : m_providerId(providerId), m_mindMapId(mindMapId) {}

    static std::shared_ptr<StorageWriteLock> writeLockWithProviderId(const QString &providerId,
                                                                     const QString &mindMapId) {
        return std::make_shared<StorageWriteLock>(providerId, mindMapId);
    }

    QString providerId() const { return m_providerId; }
    void setProviderId(const QString &providerId) { m_providerId = providerId; }
    QString mindMapId() const { return m_mindMapId; }
    void setMindMapId(const QString &mindMapId) { m_mindMapId = mindMapId; }

    // The registered provider with the token's provider id, or null.
    std::shared_ptr<MindMapProvider> provider() const;

private:
    QString m_providerId;
    QString m_mindMapId;
};

} // namespace quorvix

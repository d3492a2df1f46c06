/*
 * Looks up the provider in the registry by the lock's id at each call.
 */
#include "store/storage_write_lock.h"

#include "store/mind_map_providers.h"

namespace quorvix {

std::shared_ptr<MindMapProvider> StorageWriteLock::provider() const {
    return MindMapProviders::instance().getProviderById(m_providerId);
}

} // namespace quorvix

#pragma once

#include "store/external_provider.h"

namespace quorvix {

// Cached-file machinery over an arbitrary folder (template thumbnails): a
// file id is a file name in that folder. Not entered in the provider registry;
// its user keeps it only while it needs it.
class TemporaryProvider : public ExternalProvider {
public:
    explicit TemporaryProvider(const QString &directory); // initInDirectory
    // Null for a null id, a file that does not exist, or no working folder.
    MindMapStoragePtr createStorage(const QString &fileId) override;
};

} // namespace quorvix

/*
 * Hands DataMindMapStorage two factories: one yields a reader for a container's bytes, the other
 * opens a CustomImageStore on the directory it is given.
 */
#include "store/map_container_support.h"

#include "formats/container/qvrx_archive_reader.h"
#include "model/custom_image_store.h"
#include "store/data_mind_map_storage.h"

namespace quorvix {

void installMapContainerSupport() {
    DataMindMapStorage::setContainerReaderFactory(&QvrxArchiveReader::readerForData);
    DataMindMapStorage::setImageStoreFactory(
        [](const QString &directory) { return std::make_shared<CustomImageStore>(directory); });
}

} // namespace quorvix

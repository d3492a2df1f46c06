#pragma once

#include <QByteArray>

#include <functional>
#include <memory>

namespace quorvix {

class CustomImageStore;

// Reading a zipped map container held in memory. The map format installs the
// real reader (over its archive classes) with
// DataMindMapStorage::setContainerReaderFactory(); until then zipped maps
// cannot be unpacked and only plain map XML is read.
class MapContainerReader {
public:
    virtual ~MapContainerReader() = default;

    // The bytes of the container's map document, or null when it has none.
    virtual QByteArray extractMindMapDocument() = 0;
    // Copies every picture of the container that the store lacks into it.
    virtual void importCustomImages(CustomImageStore *imageStore) = 0;
};

// Opens container bytes; null when they cannot be opened.
using MapContainerReaderFactory = std::function<std::unique_ptr<MapContainerReader>(const QByteArray &data)>;

} // namespace quorvix

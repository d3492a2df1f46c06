#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

#include "formats/container/map_container_reader.h"

namespace quorvix {

class CustomImageStore;
class DataMindMapProvider;

// A map read from bytes (a file handed to the thumbnail maker) unpacked into a
// working folder of its own: "mindmap.xml" and the pictures folder "images".
// Not a MindMapStorage. Releasing it removes the working folder.
class DataMindMapStorage {
public:
    // Claims a working folder from the provider (the process-wide one unless
    // given), makes its "images" folder and the picture store, then opens the data.
    explicit DataMindMapStorage(const QByteArray &data,
                                DataMindMapProvider *provider = nullptr); // initWithData
    ~DataMindMapStorage();
    DataMindMapStorage(const DataMindMapStorage &) = delete;
    DataMindMapStorage &operator=(const DataMindMapStorage &) = delete;

    // The map format installs these; both may be left empty (no picture store,
    // no zipped maps).
    using ImageStoreFactory = std::function<std::shared_ptr<CustomImageStore>(const QString &directory)>;
    static void setImageStoreFactory(ImageStoreFactory factory);
    static void setContainerReaderFactory(MapContainerReaderFactory factory);

    // The working folder followed by "mindmap.xml"; null without a working folder.
    QString cacheMindMapFileName() const;
    QUrl mindMapFileUrl() const;
    // Plain map XML is written unchanged; zipped data is unpacked. False when
    // nothing could be written (no working folder, no container reader, a
    // container without a map document, a failed write).
    bool open(const QByteArray &data);
    bool openZipDocument(const QByteArray &data);
    // Removes the working folder with everything in it.
    void close();

    std::shared_ptr<CustomImageStore> imageStore() const { return m_imageStore; }
    QString cacheDirectory() const { return m_cacheDirectory; }
    void setCacheDirectory(const QString &directory) { m_cacheDirectory = directory; }
    // Whether the last open() wrote the map file.
    bool isOpen() const { return m_isOpen; }

private:
    bool writeMindMapFile(const QByteArray &xml);

    std::shared_ptr<CustomImageStore> m_imageStore;
    QString m_cacheDirectory;
    bool m_isOpen = false;
};

} // namespace quorvix

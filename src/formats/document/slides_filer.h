#pragma once

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include "platform/xml_element.h"

namespace quorvix {

class MapSlides;

// Writes a map's slide list as the slides document (root "slide-shows") and reads it back. A slide is
// stored as the GUIDs of its topics and of the topics that were collapsed and hidden; a slide without
// topics is not stored, and preview images never are. Reading is forgiving: a file that is missing,
// damaged or of another kind loads nothing and leaves the list as it was, and GUIDs that are empty,
// malformed or name no topic of the map are dropped. The caller brackets loading with the list's
// beginLoading/endLoading so that loading does not mark the map modified.
class SlidesFiler {
public:
    // Reads the document at a file URL into the list; an empty or non-file URL reads nothing.
    // Answers whether a slides document was read.
    static bool loadSlides(MapSlides *slides, const QUrl &url);
    // Writes the list as the document to a file URL, atomically (a failed write leaves the old file).
    // An empty or non-file URL writes nothing. Answers whether the file was written.
    static bool saveSlides(MapSlides *slides, const QUrl &url);

    // The same on bytes (the container and the working folders carry the document as data).
    static bool loadSlidesFromData(MapSlides *slides, const QByteArray &data);
    static QByteArray slidesDocumentData(MapSlides *slides);

    explicit SlidesFiler(MapSlides *slides) : m_slides(slides) {}

    bool doLoadSlidesFromURL(const QUrl &url);
    bool doLoadSlidesFromData(const QByteArray &data);
    bool readSlideShows(const XmlElement &root);
    bool doSaveSlidesToURL(const QUrl &url);
    QByteArray doSaveSlidesToData();
    void writeSlideShows(XmlElement root);

private:
    static QStringList readTopicGuids(const XmlElement &list);
    static void writeTopicGuids(XmlElement slide, QByteArrayView listName, const QStringList &guids);

    MapSlides *m_slides = nullptr;
};

} // namespace quorvix

/*
 * Turns a slide list into an XML document of topic GUIDs and back. The URL functions only add file
 * access around the byte functions, so files and embedded data pass through the same parser and
 * serialiser. Loading checks the size, the XML and the root name before it touches the slide list,
 * then adds slides one by one. The static functions check their arguments and work through a
 * temporary SlidesFiler, which does not own the list.
 */
#include "formats/document/slides_filer.h"

#include "base/data_helpers.h"
#include "formats/document/xml_element_helpers.h"
#include "model/map_slides.h"
#include "platform/atomic_file.h"
#include "platform/xml_document.h"

#include <QFile>

namespace quorvix {

namespace {

// Reading and writing share these names, which are the file format itself: changing one would
// leave existing documents unread in whole or in part.
const QByteArray kRoot = QByteArrayLiteral("slide-shows");
const QByteArray kSlideShow = QByteArrayLiteral("slide-show");
const QByteArray kSlides = QByteArrayLiteral("slides");
const QByteArray kSlide = QByteArrayLiteral("slide");
const QByteArray kTopics = QByteArrayLiteral("topics");
const QByteArray kCollapsed = QByteArrayLiteral("collapsed");
const QByteArray kHidden = QByteArrayLiteral("hidden");
const QByteArray kTopic = QByteArrayLiteral("topic");
const QByteArray kGuid = QByteArrayLiteral("guid");

// A slides document is a few GUIDs per slide; anything far larger is not one of ours.
constexpr qint64 kMaximumDocumentSize = 64 * 1024 * 1024;

} // namespace

bool SlidesFiler::loadSlides(MapSlides *slides, const QUrl &url) {
    if (!slides || url.isEmpty())
        return false;
    return SlidesFiler(slides).doLoadSlidesFromURL(url);
}

bool SlidesFiler::saveSlides(MapSlides *slides, const QUrl &url) {
    if (!slides || url.isEmpty())
        return false;
    return SlidesFiler(slides).doSaveSlidesToURL(url);
}

bool SlidesFiler::loadSlidesFromData(MapSlides *slides, const QByteArray &data) {
    if (!slides)
        return false;
    return SlidesFiler(slides).doLoadSlidesFromData(data);
}

QByteArray SlidesFiler::slidesDocumentData(MapSlides *slides) {
    if (!slides)
        return {};
    return SlidesFiler(slides).doSaveSlidesToData();
}

bool SlidesFiler::doLoadSlidesFromURL(const QUrl &url) {
    if (!url.isLocalFile())
        return false;
    QFile file(url.toLocalFile());
    // The size is tested before readAll, so an oversized file is not taken into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaximumDocumentSize)
        return false;
    return doLoadSlidesFromData(file.readAll());
}

bool SlidesFiler::doLoadSlidesFromData(const QByteArray &data) {
    // The limit is tested again because data can also arrive here without passing through a file.
    if (data.isEmpty() || data.size() > kMaximumDocumentSize)
        return false;
    const XmlDocument document = XmlDocument::fromData(data); // white space kept
    if (document.isNull())
        return false;
    const XmlElement root = document.rootElement();
    if (root.isNull() || !root.hasName(kRoot))
        return false;
    return readSlideShows(root);
}

bool SlidesFiler::readSlideShows(const XmlElement &root) {
    // Only the first slide show and the first slide list in it are read. An empty list is still a
    // slides document and answers true.
    const XmlElement list = root.firstChildElement(kSlideShow).firstChildElement(kSlides);
    if (list.isNull() || !m_slides)
        return false;
    for (const XmlElement slideElement : list.children(kSlide)) {
        const QStringList guids = readTopicGuids(slideElement.firstChildElement(kTopics));
        // Tested before add(), so an entry without a single well-formed topic GUID leaves no empty
        // slide behind.
        if (guids.isEmpty())
            continue;
        // Either list may be absent, since writing leaves it out when empty; readTopicGuids then
        // gives an empty list.
        const QStringList collapsed = readTopicGuids(slideElement.firstChildElement(kCollapsed));
        const QStringList hidden = readTopicGuids(slideElement.firstChildElement(kHidden));
        MapSlide *slide = m_slides->add();
        if (!slide)
            continue;
        // The GUIDs must be set before validate(), which works on the slide's contents.
        slide->setStateGuids(guids, collapsed, hidden);
        slide->validate();
    }
    return true;
}

QStringList SlidesFiler::readTopicGuids(const XmlElement &list) {
    QStringList guids;
    if (list.isNull())
        return guids;
    for (const XmlElement topic : list.children(kTopic)) {
        const QString guid = topic.attribute(kGuid);
        // Only well-formed identifiers are looked up; an empty or foreign one is dropped.
        if (isValidGuidString(guid))
            guids.append(guid);
    }
    return guids;
}

bool SlidesFiler::doSaveSlidesToURL(const QUrl &url) {
    if (!url.isLocalFile())
        return false;
    const QByteArray data = doSaveSlidesToData();
    if (data.isEmpty())
        return false; // nothing is written when serialising failed
    return writeFileAtomically(url.toLocalFile(), data);
}

QByteArray SlidesFiler::doSaveSlidesToData() {
    XmlDocument document(kRoot);
    writeSlideShows(document.rootElement());
    XmlWriteOptions options;
    options.encoding = QByteArrayLiteral("UTF-8");
    // Indenting puts white space between the elements. Reading is not disturbed by it, because it
    // asks for child elements by name.
    options.indent = true;
    return document.toData(options);
}

void SlidesFiler::writeSlideShows(XmlElement root) {
    // The two outer elements are written even when there are no slides, so an emptied list saves
    // as a document that loads successfully.
    XmlElement list = root.addChild(kSlideShow).addChild(kSlides);
    if (!m_slides)
        return;
    for (const MapSlidePtr &slide : m_slides->slides()) {
        if (slide->guids().isEmpty())
            continue;
        XmlElement slideElement = list.addChild(kSlide);
        writeTopicGuids(slideElement, kTopics, slide->guids());
        if (!slide->collapsed().isEmpty())
            writeTopicGuids(slideElement, kCollapsed, slide->collapsed());
        if (!slide->hidden().isEmpty())
            writeTopicGuids(slideElement, kHidden, slide->hidden());
    }
}

// addStringAttribute writes nothing for an empty GUID. The topic element then has no attribute,
// and readTopicGuids drops it on loading.
void SlidesFiler::writeTopicGuids(XmlElement slide, QByteArrayView listName, const QStringList &guids) {
    XmlElement list = slide.addChild(listName);
    for (const QString &guid : guids)
        addStringAttribute(list.addChild(kTopic), kGuid, guid);
}

} // namespace quorvix

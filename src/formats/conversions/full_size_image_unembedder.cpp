/*
 * Moves full-size pictures out of a map's image store into files beside the map file, leaving the
 * thumbnail in the map with a link to the file. After a check that there is something to extract
 * and a confirmation, the images are gone through one by one: a file is written first, and only
 * then is the image changed. Images with the same hash share one file through a table that lives
 * for one run. An image whose file can't be written stays as it was.
 */
#include "formats/conversions/full_size_image_unembedder.h"

#include "base/file_helpers.h"
#include "base/string_helpers.h"
#include "model/custom_image_store.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/mind_map.h"
#include "model/mind_map_image.h"
#include "platform/atomic_file.h"
#include "platform/string_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quorvix {

namespace {

// One handler for the whole program, made on first use and empty until setConfirmation fills it.
FullSizeImageUnembedder::Confirmation &confirmation() {
    static FullSizeImageUnembedder::Confirmation handler;
    return handler;
}

const QString kTitleKey = QStringLiteral("action_extract_images_from_mindmap");

// Whether a name can stand for one file in a folder and nothing else.
bool isPlainFileName(const QString &name) {
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    // Either kind of slash counts as a separator on every platform, so a name can't lead into
    // another folder.
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control || c == QChar(0))
            return false;
    return true;
}

} // namespace

FullSizeImageUnembedder::FullSizeImageUnembedder(MindMap *map, const QString &mapFilePath)
    : m_mindMap(map), m_mapFilePath(mapFilePath) {}

void FullSizeImageUnembedder::setConfirmation(Confirmation handler) {
    confirmation() = std::move(handler);
}

void FullSizeImageUnembedder::unembedFullSizeImages(MindMap *map, const QString &mapFilePath,
                                                    bool mapIsFileOnDisk) {
    FullSizeImageUnembedder(map, mapFilePath).unembedFullSizeImages(mapIsFileOnDisk);
}

void FullSizeImageUnembedder::unembedFullSizeImages(bool mapIsFileOnDisk) {
    // The pictures go into the map file's folder, so a map without a file on disk has no place for
    // them.
    if (!m_mindMap || !mapIsFileOnDisk || m_mapFilePath.isEmpty())
        return;
    FeedbackCenter &feedback = FeedbackCenter::feedbackCenter();
    if (collectEmbeddedFullSizeImages().isEmpty()) {
        feedback.showEditorNotification(
            localizedString(kTitleKey),
            localizedString(QStringLiteral("action_extract_images_no_images_found")), FeedbackStateInfo);
        return;
    }
    const Confirmation &ask = confirmation();
    // With no handler set, nobody can agree, and the map is left untouched.
    if (!ask ||
        !ask(localizedString(kTitleKey), localizedString(QStringLiteral("action_extract_images_description")),
             localizedString(QStringLiteral("convert_button_title"))))
        return;
    // The result counts images, not files: two images sharing one picture give 2 with a single
    // file written.
    const qint64 converted = runConversion();
    feedback.showEditorNotification(
        localizedString(kTitleKey),
        localizedString(QStringLiteral("action_extract_images_result")).arg(converted), FeedbackStateInfo);
}

QList<MindMapImage *> FullSizeImageUnembedder::collectEmbeddedFullSizeImages() const {
    QList<MindMapImage *> images;
    if (!m_mindMap)
        return images;
    CustomImageStore *store = m_mindMap->imageStore().get();
    if (!store)
        return images;
    for (const MindMapNodePtr &node : m_mindMap->nodes()) {
        for (const ContainedElementPtr &element : node->containedElements()) {
            if (element->elementType() != ElementTypeImage)
                continue;
            auto *image = static_cast<MindMapImage *>(element.get());
            // An image that has a link is passed over, so a second run doesn't convert it again.
            // The thumbnail is required because convertImage puts its hash in place of the
            // full-size one.
            if (!image->imageLink().isEmpty() || image->imageHash().isEmpty() ||
                image->thumbnailHash().isEmpty())
                continue;
            const QString path = store->customImageFilePath(image->imageHash());
            if (!path.isEmpty() && QFileInfo(path).isFile())
                images.append(image);
        }
    }
    return images;
}

QString FullSizeImageUnembedder::fileNameForText(const QString &text) {
    QString name = stringWithSaneFileNameLength(stringByRemovingInvalidFileNameCharsAllowSpaces(text, true));
    // Blanks and dots are cut from both ends: a cleaned name "..Plan. " has start 2 and end 6,
    // giving "Plan.png". A name of dots alone shrinks to nothing and becomes "image.png".
    qsizetype start = 0, end = name.size();
    auto trimmable = [](QChar c) { return c.isSpace() || c == u'.'; };
    while (start < end && trimmable(name.at(start)))
        ++start;
    while (end > start && trimmable(name.at(end - 1)))
        --end;
    name = name.mid(start, end - start);
    if (!isPlainFileName(name))
        name = QStringLiteral("image");
    return name + QStringLiteral(".png");
}

QString FullSizeImageUnembedder::uniqueFileName(const QString &fileName, const QString &directory) {
    const QDir dir(directory);
    // The name is free only at the moment of asking; copyPicture still creates the file
    // exclusively and fails if the name has been taken since.
    return firstFreeName(
        fileName, NumberedNames::beforeSuffix(fileName, false),
        [&](const QString &candidate) { return somethingExistsAt(dir.filePath(candidate)); });
}

bool FullSizeImageUnembedder::copyPicture(const QString &source, const QString &directory,
                                          const QString &fileName) const {
    if (!isPlainFileName(fileName))
        return false;
    const QString target = QDir(directory).filePath(fileName);
    // The target must lie directly in the folder.
    if (QFileInfo(target).absoluteDir() != QDir(QFileInfo(directory).absoluteFilePath()))
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // An empty result, from an empty file or a failed read, counts as failure, so no image is
    // linked to an empty file.
    const QByteArray bytes = in.readAll();
    if (bytes.isEmpty())
        return false;
    // A new file only: an existing file or link of that name is never written through.
    return createFileExclusively(target, bytes) == NewFileResult::Created;
}

qint64 FullSizeImageUnembedder::runConversion() {
    m_converted = 0;
    m_targetNames.clear();
    if (!m_mindMap)
        return 0;
    // Collected anew instead of reusing the list from before the question, as these are bare
    // pointers into the map.
    const QList<MindMapImage *> images = collectEmbeddedFullSizeImages();
    const QString directory = QFileInfo(m_mapFilePath).absolutePath();
    // Used below without a null check: without a store the list is empty and the loop doesn't run.
    CustomImageStore *store = m_mindMap->imageStore().get();
    for (MindMapImage *image : images) {
        // Taken as a copy before convertImage replaces the image's hash, since it is the key under
        // which later images find the file.
        const QString hash = image->imageHash();
        if (const auto it = m_targetNames.constFind(hash); it != m_targetNames.cend()) {
            convertImage(image, it.value());
            continue;
        }
        // A container that is no topic gives null here, and the name is then made from an empty
        // text.
        const MindMapNode *topic = dynamic_cast<const MindMapNode *>(image->container());
        QString name = fileNameForText(topic ? topic->textAsPlainText() : QString());
        name = uniqueFileName(name, directory);
        if (!copyPicture(store->customImageFilePath(hash), directory, name))
            continue;
        // Recorded only after a successful copy, so after a failure the next image with this hash
        // tries again under its own topic's name.
        m_targetNames.insert(hash, name);
        convertImage(image, name);
    }
    if (m_converted > 0)
        m_mindMap->markModified();
    return m_converted;
}

void FullSizeImageUnembedder::convertImage(MindMapImage *image, const QString &targetFileName) {
    // From here on the image no longer refers to the full-size picture, so the file must already
    // be written.
    image->setImageHash(image->thumbnailHash(), QString());
    image->setImageLink(QStringLiteral("cloud://./") + targetFileName);
    ++m_converted;
}

} // namespace quorvix

/*
 * Turns one run of raw bytes into a map, a parcel, an archive or a card file, and carries what the
 * readers accept on into layout, thumbnail drawing, saving or undo. The entry functions return 0
 * for refused and accepted input alike, so a problem shows only as a crash, a hang or a sanitizer
 * report. setUpProcess() comes before any of them, because it puts the settings and caches under a
 * private folder and starts the core services. Maps are built afresh for each input, while the
 * work folder, the general pasteboard and the calendar store last as long as the process.
 */
#include "fuzz/fuzz_entries.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

#include "core/initialize_core.h"
#include "formats/container/qvrx_archive_reader.h"
#include "formats/container/qvrx_data_cache.h"
#include "formats/container/qvrx_data_extractor.h"
#include "formats/conversions/html_plain_text.h"
#include "formats/conversions/pdf_converter.h"
#include "formats/document/qvrx_mind_map_reader.h"
#include "formats/document/slides_filer.h"
#include "formats/outputs/contact_handler.h"
#include "layout/mind_map_painter.h"
#include "model/custom_image_store.h"
#include "model/image_utilities.h"
#include "model/map_slides.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "platform/calendar_store.h"
#include "platform/contact_store.h"
#include "platform/pasteboard.h"
#include "platform/undo_manager.h"
#include "platform/user_defaults.h"
#include "store/app_paths.h"
#include "store/mind_map_info_item.h"
#include "store/mind_map_store.h"

namespace quorvix::fuzz {

namespace {

// The folder for everything the process writes: settings, caches, pictures;
// removed when the process ends.
QTemporaryDir *workFolder() {
    // Made on the first call and destroyed at process exit, which is when the folder goes.
    // QTemporaryDir replaces the XXXXXX with characters of its own, so processes running side by
    // side get separate folders.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/quorvix-fuzz-XXXXXX"));
    return &folder;
}

// Makes a deep copy, so nothing that keeps the array depends on the caller's buffer after the
// entry function returns. A size of 0 gives an empty array.
QByteArray bytesOf(const std::uint8_t *data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Lays the map out and draws it as the thumbnailer does, small.
void drawThumbnail(MindMap &map) {
    map.validateElementStates();
    const QImage image =
        MindMapPainter::createThumbnailImage(&map, QSize(96, 96), ThumbnailHighResolution | ThumbnailNoFrame);
    (void)image;
}

} // namespace

QString workFolderPath() {
    return workFolder()->path();
}

// The flag is set before the work starts, so every later call returns at once, even one that
// passes a different factory.
void setUpProcess(ApplicationFactory makeApplication) {
    static bool done = false;
    if (done)
        return;
    done = true;
    QTemporaryDir *work = workFolder();
    // The variables have to be set before the application is constructed, since Qt picks its
    // platform plug-in at that moment. When the host already has an application, its environment
    // and settings file stay as they are, and only the steps after this block run.
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_DATA_HOME", work->filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", work->filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_CACHE_HOME", work->filePath(QStringLiteral("cache")).toUtf8());
        // Qt keeps referring to argc and argv for as long as the application lives, so they are
        // static and not locals of this call. The array ends in a null pointer, as the one given
        // to main() does.
        static int argc = 1;
        static char name[] = "quorvix-fuzz";
        static char *argv[] = {name, nullptr};
        if (makeApplication)
            makeApplication(argc, argv);
        else
            new QGuiApplication(argc, argv);
        UserDefaults::standardUserDefaults().setStorageFile(work->filePath(QStringLiteral("settings.ini")));
    }
    // As the thumbnail plug-in does: pictures from outside are decoded within a bound.
    QImageReader::setAllocationLimit(64);
    // The folder exists and is named as the cache root before the core services start, so they
    // find the private location already in place.
    QDir().mkpath(work->filePath(QStringLiteral("caches")));
    QvrxDataCache::setCacheRootDirectory(work->filePath(QStringLiteral("caches")));
    initializeCore(CoreService::All);
}

// Input that the XML reader refuses ends here. An accepted map is drawn first and written back
// afterwards, so the writer works on a map that has already been laid out.
int readMapDocument(const std::uint8_t *data, std::size_t size) {
    MindMap map(nullptr, CustomImageStore::nullImageStore());
    if (!map.readFromData(bytesOf(data, size), QString(), MindMapFormatXml))
        return 0;
    drawThumbnail(map);
    (void)map.dataOfType(MindMapFormatXml);
    return 0;
}

// Makes three separate passes over the same bytes. The first two keep no result, so a container
// that fails the scan or the archive reader still goes on to the working copy.
int readMapContainer(const std::uint8_t *data, std::size_t size) {
    const QByteArray bytes = bytesOf(data, size);
    {
        // The scan a file browser or search makes, without building a map.
        QvrxDataExtractor extractor;
        extractor.readFromData(bytes, QvrxDataExtractorOption::CollectTexts |
                                          QvrxDataExtractorOption::CollectImages |
                                          QvrxDataExtractorOption::AcceptOtherFormats);
    }
    {
        // Every entry, as the working copy and the importers take them.
        QvrxArchiveReader reader(bytes);
        if (reader.isValid()) {
            // The names come from the archive's own listing, so odd or repeated names in the input
            // reach extractFile() just as they are written there.
            for (const QString &name : reader.files())
                (void)reader.extractFile(name);
        }
    }
    // The document's working copy, then the map read from it and drawn.
    const QString folder = QvrxDataCache::createCacheDirectory();
    if (folder.isEmpty())
        return 0;
    QvrxDataCache cache(folder);
    // Opening alone is not enough: the map is read only when the working copy also reports a valid
    // map file.
    if (cache.open(bytes) && (cache.states() & QvrxDataCache::MapFileValid)) {
        // The map takes its pictures from the working copy's image store. It is declared after the
        // cache and therefore destroyed before it.
        MindMap map(nullptr, cache.imageStore());
        if (map.readFromData(cache.getMindMapXMLData(), QString(), MindMapFormatXml)) {
            MapSlides slides(&map);
            // Slides are optional. Without a valid slides file the list stays as constructed, and
            // the map is still drawn and committed with it.
            if (cache.states() & QvrxDataCache::SlidesFileValid) {
                QFile file(cache.cacheSlidesFileName());
                if (file.open(QIODevice::ReadOnly))
                    SlidesFiler::loadSlidesFromData(&slides, file.readAll());
            }
            drawThumbnail(map);
            // The container is packed again only after the map and slides have been committed to
            // the working copy.
            if (cache.commitMindMap(&map, &slides))
                (void)cache.getQvrxData();
        }
    }
    return 0;
}

// The first byte is a switch and the parcel starts at the second, so input of one byte pastes an
// empty parcel.
int pasteParcel(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    // Only the lowest bit counts: 0x03 pastes as central themes, 0x02 below the selected topic.
    const bool asCentralTheme = data[0] & 1;
    MindMap map(nullptr, CustomImageStore::nullImageStore());
    map.newMindMap(QString(), true);
    map.setEnabled(true);
    // Relies on newMindMap() having given the map a central theme, as first() must not be called
    // on an empty list. The map keeps ownership of the topic.
    MindMapNode *theme = map.centralThemes().first().get();
    map.addNode(theme, QPointF(200, 0));
    map.setSelectedElement(theme);
    map.validateElementStates();
    // The state is recorded before the paste, so that the undo below has the unpasted map to
    // return to.
    map.pushStateToUndoManager(QStringLiteral("action_paste"));
    if (QvrxMindMapReader::pasteFromData(&map, bytesOf(data + 1, size - 1), asCentralTheme)) {
        drawThumbnail(map);
        (void)map.dataOfType(MindMapFormatXml);
        // The undo follows a full layout and drawing of the pasted topics, and the second drawing
        // then goes over the map as the undo left it.
        if (map.undoManager() && map.undoManager()->canUndo())
            map.undoManager()->undo();
        drawThumbnail(map);
    }
    return 0;
}

// Reads the older format but writes the present XML one, so an accepted map passes through the
// whole conversion.
int readOlderMap(const std::uint8_t *data, std::size_t size) {
    MindMap map(nullptr, CustomImageStore::nullImageStore());
    if (!map.readFromData(bytesOf(data, size), QString(), MindMapFormatQvr))
        return 0;
    drawThumbnail(map);
    (void)map.dataOfType(MindMapFormatXml);
    return 0;
}

namespace {

// Shared by the OPML, FreeMind and plain text imports, which differ only in the format constant.
// The map is drawn but not written back.
int importFormat(const std::uint8_t *data, std::size_t size, int format) {
    MindMap map(nullptr, CustomImageStore::nullImageStore());
    if (map.readFromData(bytesOf(data, size), QString(), format))
        drawThumbnail(map);
    return 0;
}

} // namespace

int importOpml(const std::uint8_t *data, std::size_t size) {
    return importFormat(data, size, MindMapFormatOpml);
}

int importFreeMind(const std::uint8_t *data, std::size_t size) {
    return importFormat(data, size, MindMapFormatFreeMind);
}

int importTextOutline(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    // A corpus file that begins with the character 0 (0x30, even) is imported as a file, and one
    // that begins with 1 (0x31, odd) is pasted. The switch byte itself is not part of the text.
    if (!(data[0] & 1))
        return importFormat(data + 1, size - 1, MindMapFormatText);
    MindMap map(nullptr, CustomImageStore::nullImageStore());
    map.newMindMap(QString(), true);
    map.setEnabled(true);
    map.setSelectedElement(map.centralThemes().first().get());
    map.validateElementStates();
    // pasteTextAsList() takes no arguments, so the selection and the pasteboard text are both put
    // in place before the call.
    Pasteboard::generalPasteboard().setContents({{PasteboardTypeString, bytesOf(data + 1, size - 1)}});
    map.pasteTextAsList();
    drawThumbnail(map);
    if (map.undoManager() && map.undoManager()->canUndo())
        map.undoManager()->undo();
    // The pasteboard is shared by the whole process. Clearing it keeps this input's text from
    // reaching the next one.
    Pasteboard::generalPasteboard().clearContents();
    return 0;
}

// Bytes that are not valid UTF-8 become replacement characters, so any input gives a usable
// string. It is reduced once as markup and once after escaping, when its own tags should count as
// plain characters.
int htmlToText(const std::uint8_t *data, std::size_t size) {
    const QString html = QString::fromUtf8(bytesOf(data, size));
    (void)HtmlPlainText::toPlainText(html);
    (void)HtmlPlainText::toPlainText(HtmlPlainText::escape(html));
    return 0;
}

int importPdfOutline(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    // The path is only a name handed to the converter; the PDF itself is passed in memory. The XML
    // that comes back goes through the same reader as a map document, and empty XML means there is
    // no map to read.
    const QByteArray xml = PdfConverter::qvrxDataFromPdf(bytesOf(data + 1, size - 1),
                                                         QStringLiteral("/fuzz/input.pdf"), data[0] & 1);
    if (xml.isEmpty())
        return 0;
    MindMap map(nullptr, CustomImageStore::nullImageStore());
    if (map.readFromData(xml, QString(), MindMapFormatXml))
        drawThumbnail(map);
    return 0;
}

int importStoreArchive(const std::uint8_t *data, std::size_t size) {
    // A data root of its own for each archive, as on a machine that never saw it.
    QTemporaryDir root(workFolderPath() + QStringLiteral("/store-XXXXXX"));
    if (!root.isValid())
        return 0;
    const QString archive = root.filePath(QStringLiteral("input.qvrstore"));
    QFile file(archive);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytesOf(data, size)) != qint64(size))
        return 0;
    // Closing flushes the buffered bytes, so the importer, which opens the archive by its path,
    // finds the whole file.
    file.close();
    AppPaths paths(root.filePath(QStringLiteral("Quorvix")));
    // The local image store is pointed at this input's own folder before the import and before the
    // maps below ask for it.
    CustomImageStore::initLocalImageStore(paths.localImagesDirectory());
    {
        // The inner block ends the store's life before the temporary root is removed on return.
        // The import's result is ignored, so maps that a partly failed import left in the store
        // are read and drawn too.
        MindMapStore store(paths.documentsDirectory(), paths.cachesDirectory());
        (void)store.importFromArchive(archive);
        for (const std::shared_ptr<MindMapInfoItem> &map : store.mindMaps()) {
            MindMap read(nullptr, CustomImageStore::localImageStore());
            QFile mapFile(map->mindMapFileUrl().toLocalFile());
            if (mapFile.open(QIODevice::ReadOnly) &&
                read.readFromData(mapFile.readAll(), QString(), MindMapFormatXml))
                drawThumbnail(read);
        }
    }
    return 0;
}

int readContactsAndCalendars(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const QByteArray text = bytesOf(data + 1, size - 1);
    if (!(data[0] & 1)) {
        const ContactKeys keys = ContactKey::Identifier | ContactKey::Names | ContactKey::PhoneNumbers |
                                 ContactKey::EmailAddresses | ContactKey::PostalAddresses |
                                 ContactKey::ThumbnailImageData;
        for (const Contact &contact :
             ContactStore::contactsFromVCardData(text, QStringLiteral("fuzz"), keys)) {
            if (contact.thumbnailImageData.isEmpty())
                continue;
            // The decoded picture goes on to the round drawing without a check in between,
            // whatever the decoder returned.
            const QImage picture = decodeImageData(contact.thumbnailImageData);
            (void)ContactHandler::circularProfileImage(picture);
        }
        return 0;
    }
    // One collection whose only item file is the input.
    static CalendarStore *calendars = nullptr;
    // The calendar is made once and kept for later inputs, which saves creating a collection for
    // each of them. Its folder is the store's root joined with the calendar's identifier.
    static QString folder;
    static QString identifier;
    if (!calendars) {
        calendars = new CalendarStore(workFolderPath() + QStringLiteral("/calendars"));
        const QList<CalendarSource> sources = calendars->sources();
        if (sources.isEmpty())
            return 0;
        const StoreCalendar made = CalendarStore::calendarForEntityType(
            CalendarEntityType::Event, sources.first(), QStringLiteral("Fuzz"));
        if (!calendars->saveCalendar(made))
            return 0;
        identifier = made.identifier;
        folder = QDir(calendars->rootDirectory()).filePath(identifier);
    }
    // Opening for writing truncates the file, so a 10-byte input after a 500-byte one leaves just
    // 10 bytes. It is closed before the store reads the collection, so that all the text is on
    // disk.
    QFile item(QDir(folder).filePath(QStringLiteral("item.ics")));
    if (!item.open(QIODevice::WriteOnly) || item.write(text) != text.size())
        return 0;
    item.close();
    (void)calendars->itemsInCalendar(identifier);
    return 0;
}

// The table is static, so the returned pointer stays valid for the life of the process. The count
// comes from the array's size and follows when a row is added; it is written unconditionally, so
// the pointer must not be null.
const FuzzTarget *fuzzTargets(std::size_t *count) {
    static const FuzzTarget targets[] = {
        {"map_reader", &readMapDocument},
        {"container_reader", &readMapContainer},
        {"pasteboard_parcel", &pasteParcel},
        {"older_map_reader", &readOlderMap},
        {"opml_import", &importOpml},
        {"freemind_import", &importFreeMind},
        {"text_outline", &importTextOutline},
        {"html_to_text", &htmlToText},
        {"pdf_outline", &importPdfOutline},
        {"store_archive", &importStoreArchive},
        {"contacts_and_calendars", &readContactsAndCalendars},
    };
    *count = sizeof(targets) / sizeof(targets[0]);
    return targets;
}

// Compares whole names with case: "opml_import" finds importOpml(), "OPML_import" gives null. The
// name must not be null itself.
EntryFunction fuzzTargetNamed(const char *name) {
    std::size_t count = 0;
    const FuzzTarget *targets = fuzzTargets(&count);
    for (std::size_t i = 0; i < count; ++i)
        if (std::strcmp(targets[i].name, name) == 0)
            return targets[i].entry;
    return nullptr;
}

} // namespace quorvix::fuzz

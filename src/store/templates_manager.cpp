/*
 * Keeps a folder of map templates and builds the picker's list from it. A table of definitions
 * says which built-in files belong there; installing deletes system files that match no definition
 * and rewrites those whose bytes differ from the resource. Listing reads the folder anew, orders
 * the templates and takes their pictures from two caches keyed by path, one per colour mode. Code
 * that writes a template file then drops the cached pictures for its path. The definitions must be
 * filled before the folder is installed, and an empty folder path makes listing, importing and
 * adding yield nothing.
 */
#include "store/templates_manager.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>

#include "base/file_helpers.h"
#include "base/string_helpers.h"
#include "formats/container/qvrx_archive_reader.h"
#include "layout/mind_map_painter.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "platform/atomic_file.h"
#include "platform/quorvix_error.h"
#include "platform/string_table.h"
#include "store/app_paths.h"
#include "store/open_map_thumbnails.h"
#include "store/store_files.h"
#include "styles/rgb_normalization.h"

namespace quorvix {

namespace {

const QString systemPrefix = QStringLiteral(".system.");
const QString templateExtension = QStringLiteral("qvrx");
constexpr int thumbnailWidth = 192;
constexpr int thumbnailHeight = 108;

// Thumbnails are drawn at twice their size, so that they stay sharp on a screen of two
// pixels to the point, and framed as one.
constexpr int thumbnailPixelRatio = 2;

// Expects an image of 384 by 216 pixels. With the ratio set first, the painter works in points, so
// the frame is given in 192 by 108 units; the half-point inset puts the one-point line wholly
// inside the outermost point of the picture.
QImage framedThumbnail(QImage image) {
    image.setDevicePixelRatio(thumbnailPixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgbF(0, 122.0 / 255.0, 1, 1), 1));
    painter.drawRect(QRectF(0.5, 0.5, thumbnailWidth - 1, thumbnailHeight - 1));
    return image;
}

QImage drawBlankThumbnail(const QColor &fill) {
    QImage image(thumbnailWidth * thumbnailPixelRatio, thumbnailHeight * thumbnailPixelRatio,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return framedThumbnail(image);
}

} // namespace

TemplatesManager &TemplatesManager::instance() {
    // Made once, on the first call, and not deleted, so the reference stays good until the process
    // ends.
    static TemplatesManager *manager = [] {
        auto *made = new TemplatesManager();
        // Has to run before initTemplatesDirectory(): with an empty table, every system file in
        // the folder would count as undefined and be removed, and none would be written back.
        made->initDefinitions();
        made->m_templateDirectory = AppPaths::instance().quorvixStoreSubDirPath(QStringLiteral("templates"));
        made->initTemplatesDirectory();
        return made;
    }();
    return *manager;
}

TemplatesManager::TemplatesManager(const QString &templatesFolder) : m_templateDirectory(templatesFolder) {
    initDefinitions();
    initTemplatesDirectory();
}

// Row order is the order of the built-ins in the picker. Raising a version changes the installed
// name: flowchart at 7 is ".system.flowchart_7.qvrx", so the next install removes a version 6 file
// and writes the new one. Titles are looked up here, once, and keep the language of that moment.
void TemplatesManager::initDefinitions() {
    struct Row {
        const char *resource;
        int version;
        const char *baseName;
        const char *titleKey;
    };
    static const Row rows[] = {
        {"template_mind_map", 6, "mind_map", "mindmap_mindmap"},
        {"template_timeline", 6, "timeline", "template_title_timeline"},
        {"template_todo_simple", 6, "todo_simple", "template_title_todo_simple"},
        {"template_todo_grouped", 6, "todo_grouped", "template_title_todo_grouped"},
        {"template_meeting", 6, "meeting", "template_title_meeting"},
        {"template_smart", 6, "smart", "template_title_smart"},
        {"template_swot", 6, "swot_analysis", "template_title_swot_analysis"},
        {"template_week_planner", 6, "week_planner", "template_title_week_planner"},
        {"template_month_planner", 6, "month_planner", "template_title_month_planner"},
        {"template_flowchart", 7, "flowchart", "template_title_flowchart"},
        {"template_organogram", 6, "organogram", "template_title_organogram"},
    };
    m_definitions.clear();
    for (const Row &row : rows) {
        m_definitions.append(TemplateDefinition(QString::fromLatin1(row.resource), row.version,
                                                QString::fromLatin1(row.baseName),
                                                localizedString(QString::fromLatin1(row.titleKey))));
    }
}

QByteArray TemplatesManager::resourceData(const QString &resource) {
    // "template_timeline" is read from "templates/template_timeline.qvrx" under the resource
    // directory.
    return readStoreFile(
        QDir(resourceDirectory())
            .filePath(QStringLiteral("templates/") + resource + QLatin1Char('.') + templateExtension));
}

void TemplatesManager::initTemplatesDirectory() {
    // mkpath() also succeeds when the folder is already there. On failure the path is cleared,
    // which the other methods take as having no folder.
    if (m_templateDirectory.isEmpty() || !QDir().mkpath(m_templateDirectory)) {
        m_templateDirectory.clear();
        return;
    }
    // Built-in files of another version, and any that no definition names, go.
    for (const TemplateInfoPtr &info : readTemplateFiles()) {
        if (!info->isSystem())
            continue;
        // The lookup compares whole file names, version included: ".system.flowchart_6.qvrx" finds
        // no definition while the table says 7, and is removed.
        const TemplateDefinition *definition = getDefinition(*info);
        if (!definition || definition->version() != info->version())
            QFile::remove(info->fileName());
    }
    // Missing or damaged built-ins are written from the resources, whole or not at all.
    const QDir folder(m_templateDirectory);
    for (const TemplateDefinition &definition : std::as_const(m_definitions)) {
        const QByteArray shipped = resourceData(definition.resource());
        // Without shipped bytes there is nothing to compare or write, so an installed file of the
        // current version stays as it is.
        if (shipped.isEmpty())
            continue;
        const QString path = folder.filePath(definition.fileName());
        // Equal bytes leave the file and its cached pictures alone. A missing file reads as null,
        // which never equals the non-empty shipped data, so it falls through to the write.
        if (readStoreFile(path) == shipped)
            continue;
        const QFileInfo existing(path);
        // exists() follows links and is false for a dangling one, hence the separate link test.
        if (existing.isSymLink() || (existing.exists() && !existing.isFile()))
            QFile::remove(path); // never written through a link
        if (writeFileAtomically(path, shipped))
            forgetThumbnails(path);
    }
}

QList<TemplateInfoPtr> TemplatesManager::readTemplateFiles() const {
    QList<TemplateInfoPtr> list;
    if (m_templateDirectory.isEmpty())
        return list;
    const QDir folder(m_templateDirectory);
    const QString suffix = QLatin1Char('.') + templateExtension;
    // Hidden files must be asked for, since the built-ins' names begin with a dot.
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden, QDir::NoSort)) {
        // The name needs something before the suffix, and the suffix must match in case: ".qvrx"
        // alone and "Plan.QVRX" are both passed over.
        if (name.size() <= suffix.size() || !name.endsWith(suffix, Qt::CaseSensitive))
            continue;
        auto info = std::make_shared<TemplateInfo>();
        info->setFileName(folder.filePath(name));
        QString title = name.chopped(suffix.size());
        if (title.startsWith(systemPrefix)) {
            info->setIsSystem(true);
            const QString rest = title.mid(systemPrefix.size());
            const qsizetype underscore = rest.lastIndexOf(QLatin1Char('_'));
            if (underscore >= 0) {
                title = rest.left(underscore);
                const QString digits = rest.mid(underscore + 1);
                qsizetype end = 0;
                // Only the leading digits are taken: "6 copy" gives 6, and no digits at all give
                // 0.
                while (end < digits.size() && digits.at(end).isDigit())
                    ++end;
                info->setVersion(digits.left(end).toInt());
            }
        }
        info->setTitle(title);
        list.append(info);
    }
    return list;
}

// The pointer leads into m_definitions, so it holds only until that list is changed. Null means
// that no definition installs a file of this name.
const TemplateDefinition *TemplatesManager::getDefinition(const TemplateInfo &info) const {
    const QString name = QFileInfo(info.fileName()).fileName();
    for (const TemplateDefinition &definition : m_definitions) {
        if (!definition.fileName().isEmpty() && definition.fileName() == name)
            return &definition;
    }
    return nullptr;
}

TemplateInfoPtr TemplatesManager::getTemplateFile(const TemplateDefinition &definition,
                                                  const QList<TemplateInfoPtr> &templates) {
    for (const TemplateInfoPtr &info : templates) {
        if (info->isSystem() && QFileInfo(info->fileName()).fileName() == definition.fileName())
            return info;
    }
    return nullptr;
}

// The folder is read once and both groups are picked from that one listing. A system file that no
// definition names appears in neither group.
QList<TemplateInfoPtr> TemplatesManager::getTemplates(bool darkMode) {
    const QList<TemplateInfoPtr> files = readTemplateFiles();
    QList<TemplateInfoPtr> list{TemplateInfo::blankTemplate()};
    for (const TemplateDefinition &definition : std::as_const(m_definitions)) {
        if (const TemplateInfoPtr info = getTemplateFile(definition, files)) {
            // Replaces the title taken from the file name, such as "swot_analysis", with the
            // localized one.
            info->setTitle(definition.title());
            list.append(info);
        }
    }
    QList<TemplateInfoPtr> own;
    for (const TemplateInfoPtr &info : files) {
        if (!info->isSystem())
            own.append(info);
    }
    // Stable, so titles that differ only in case keep their listing order.
    std::stable_sort(own.begin(), own.end(), [](const TemplateInfoPtr &a, const TemplateInfoPtr &b) {
        return a->title().compare(b->title(), Qt::CaseInsensitive) < 0;
    });
    list.append(own);
    // The blank template has no path, and for that getThumbnail() answers the plain picture of the
    // colour mode.
    for (const TemplateInfoPtr &info : std::as_const(list))
        info->setThumbnail(getThumbnail(info->fileName(), darkMode));
    return list;
}

QImage TemplatesManager::getThumbnail(const QString &filePath, bool darkMode) {
    if (filePath.isEmpty())
        return darkMode ? darkBlankTemplateThumbnail() : blankTemplateThumbnail();
    // The key is the path alone and the file's content is not compared, so whoever writes a
    // template file must call forgetThumbnails() for it.
    QHash<QString, QImage> &cache = darkMode ? m_darkThumbnailMap : m_thumbnailMap;
    const auto cached = cache.constFind(filePath);
    if (cached != cache.cend())
        return cached.value();
    const QImage made = createThumbnail(filePath);
    // Failures are not kept, so a file that could not be drawn is tried again at the next request.
    if (!made.isNull())
        cache.insert(filePath, made);
    return made;
}

void TemplatesManager::forgetThumbnails(const QString &filePath) {
    m_thumbnailMap.remove(filePath);
    m_darkThumbnailMap.remove(filePath);
}

QImage TemplatesManager::createThumbnail(const QString &filePath) {
    const QByteArray data = readStoreFile(filePath);
    if (data.isEmpty())
        return QImage();
    QvrxArchiveReader reader(data);
    if (!reader.isValid())
        return QImage();
    const QByteArray document = reader.extractMindMapDocument();
    if (document.isEmpty())
        return QImage();
    // The template's pictures are unpacked beside it for the drawing only.
    QTemporaryDir pictures;
    // The folder is declared before the store and the map, so it is destroyed after them and takes
    // the unpacked pictures with it. When it cannot be made, the null store stands in and no
    // pictures are imported.
    auto images = pictures.isValid() ? std::make_shared<CustomImageStore>(pictures.path())
                                     : CustomImageStore::nullImageStore();
    if (pictures.isValid())
        reader.importCustomImages(images.get());
    MindMap map(nullptr, images);
    if (!map.readFromData(document, QString(), MindMapFormatXml))
        return QImage();
    // A template made from a large map is sketched, as the lists sketch such a map: the
    // painter's own pass drew its topics, far below a pixel, as a blank picture.
    const QImage drawn = OpenMapThumbnails::drawAtOnce(
        &map, QSize(thumbnailWidth, thumbnailHeight) * thumbnailPixelRatio,
        ThumbnailHighResolution | ThumbnailNoFrame);
    // A null picture is passed on unframed, so that getThumbnail() can tell the failure. The
    // drawing was asked for without a frame because this one is added here.
    return drawn.isNull() ? drawn : framedThumbnail(drawn);
}

QImage TemplatesManager::blankTemplateThumbnail() {
    // Drawn at the first call and then shared; a caller that changes its copy detaches it.
    static const QImage image = drawBlankThumbnail(Qt::white);
    return image;
}

QImage TemplatesManager::darkBlankTemplateThumbnail() {
    static const QImage image = drawBlankThumbnail(matteBlack().toQColor());
    return image;
}

// Needs no manager and no folder: nothing is read from disk.
TemplateInfoPtr TemplatesManager::getBlankTemplate(bool darkMode) {
    TemplateInfoPtr info = TemplateInfo::blankTemplate();
    info->setThumbnail(darkMode ? darkBlankTemplateThumbnail() : blankTemplateThumbnail());
    return info;
}

// Each file is handled on its own: a failure is noted and the loop goes on with the next. The
// content is not examined here, only the name and whether the file can be read.
TemplateImportFailures TemplatesManager::importTemplates(const QStringList &files) {
    TemplateImportFailures failures;
    const auto failed = [&](const QString &file, const char *key, const QString &detail = QString()) {
        QString reason = localizedString(QString::fromLatin1(key));
        if (!detail.isEmpty())
            reason += QLatin1Char(' ') + detail;
        failures.append({file, reason});
    };
    const QDir folder(m_templateDirectory);
    for (const QString &file : files) {
        if (m_templateDirectory.isEmpty()) {
            failed(file, "template_import_no_folder");
            continue;
        }
        // Listed are the files named "<name>.qvrx", and a hidden name could pass for a built-in
        // template and be removed at the next start: the copy is named so that it stays a template.
        QString name = QFileInfo(file).fileName();
        // ".system.mine_1.qvrx" becomes "system.mine_1.qvrx", which readTemplateFiles() lists as a
        // user template.
        while (name.startsWith(QLatin1Char('.')))
            name = name.mid(1);
        const QString suffix = QLatin1Char('.') + templateExtension;
        // The check comes after the dots are gone: a file named just ".qvrx" is "qvrx" by now and
        // too short to pass.
        if (name.size() <= suffix.size() || !name.endsWith(suffix, Qt::CaseInsensitive)) {
            failed(file, "template_import_not_template");
            continue;
        }
        // Writes the suffix in lower case, "Plan.QVRX" as "Plan.qvrx", since the listing matches
        // it exactly.
        name = name.chopped(suffix.size()) + suffix;
        const QByteArray data = readStoreFile(file);
        // Null, not empty, marks an unreadable file; an empty one is copied.
        if (data.isNull()) {
            failed(file, "template_import_unreadable");
            continue;
        }
        // A template of the same name stays as it is.
        QuorvixError error;
        const QString path = folder.filePath(name);
        // The creation itself finds out whether the name is taken, so no other file can slip in
        // between a check and the write.
        switch (createNewStoreFile(path, data, QDateTime(), &error)) {
        case NewStoreFileResult::Created:
            forgetThumbnails(path);
            break;
        case NewStoreFileResult::Exists:
            failed(file, "template_import_exists");
            break;
        case NewStoreFileResult::Failed:
            failed(file, "template_import_write_failed", error.failureReason);
            break;
        }
    }
    return failures;
}

QString TemplatesManager::getUniqueTemplatePath(const QString &fileName) const {
    if (m_templateDirectory.isEmpty())
        return QString();
    // Decomposes accented letters ("é" becomes "e" and a combining accent) before the search, so
    // the name tested and the path returned have the same form.
    const QString name = fileName.normalized(QString::NormalizationForm_D);
    return firstFreePathIn(QDir(m_templateDirectory), name, NumberedNames::beforeSuffix(name),
                           storePathIsTaken);
}

bool TemplatesManager::addTemplate(const QByteArray &data, const QString &title) {
    if (data.isEmpty() || m_templateDirectory.isEmpty())
        return false;
    QString name = stringByRemovingInvalidFileNameCharsAllowSpaces(
        title.isEmpty() ? QStringLiteral("Template") : title, true);
    // Trimmed again after shortening, as the cut may leave a space at the end.
    name = stringWithSaneFileNameLength(name.trimmed()).trimmed();
    // A hidden name could pass for a built-in template and be removed at the next start.
    while (name.startsWith(QLatin1Char('.')))
        name = name.mid(1).trimmed();
    // Stripping dots and spaces may have left nothing of the title.
    if (name.isEmpty())
        name = QStringLiteral("Template");
    const QString path = getUniqueTemplatePath(name + QLatin1Char('.') + templateExtension);
    // If something takes the free name in the meantime, the creation fails rather than replace it,
    // and the answer is false.
    if (createNewStoreFile(path, data) != NewStoreFileResult::Created)
        return false;
    forgetThumbnails(path);
    return true;
}

void TemplatesManager::deleteTemplate(const TemplateInfo *info) {
    if (!info || info->isSystem() || info->fileName().isEmpty() || m_templateDirectory.isEmpty())
        return;
    // Only a file of the templates folder itself.
    const QFileInfo file(info->fileName());
    // Compares the parent folder, so a file in a subfolder of the templates folder is left alone
    // too.
    if (QDir(file.absolutePath()) != QDir(m_templateDirectory))
        return;
    // Cached pictures of the path stay until a template is written there again, which drops them.
    QFile::remove(file.absoluteFilePath());
}

} // namespace quorvix

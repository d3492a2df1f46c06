/*
 * Holds a style sheet the user can edit, reads and writes it as XML, and registers it with the
 * StyleManager under a key taken from its file name. Loading clears the sheet, fills it from the
 * document and then sets file name and key; saving writes the whole document atomically and tells
 * the manager. Sheets enter the registry from the custom style folder, from an imported file, from
 * a new file or from inside a map. The timestamp decides which of two sheets with one key is
 * newer. The folder is shared state, set by loadCustomStylesFromDirectory().
 */
#include "styles/custom_style_sheet.h"

#include "base/string_helpers.h"
#include "base/value_set_strings.h"
#include "platform/atomic_file.h"
#include "platform/string_table.h"
#include "platform/xml_document.h"
#include "styles/leveled_node_style.h"
#include "styles/leveled_relation_style.h"
#include "styles/node_style.h"
#include "styles/relation_style.h"
#include "styles/rgb_normalization.h"
#include "styles/text_style.h"
#include "styles/style_file_feedback.h"
#include "styles/style_manager.h"
#include "styles/style_xml_filer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

namespace quorvix {

namespace {

// Far beyond any real sheet; a larger file is not read.
constexpr qint64 kMaximumSheetFileSize = 16 * 1024 * 1024;
// Bytes of a key as a file name, leaving room for the extension.
constexpr int kMaximumKeyBytes = 200;

// The one place the folder is kept: empty until loadCustomStylesFromDirectory() sets it, and read
// through customStyleDirectory().
QString &customStyleFolder() {
    static QString folder;
    return folder;
}

// A timestamp is written without fractions of a second. Cutting them off here keeps the value in
// memory equal to the one later read back from the file, which registerInlineStyleSheet()
// compares.
QDateTime nowInWholeSeconds() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), QTimeZone::utc());
}

QString sheetPathForKey(const QString &folder, const QString &key) {
    return canonicalForFileSystem(QDir(folder).filePath(key + QLatin1Char('.') + customStyleSheetExtension));
}

// Whether a path names an entry directly inside the folder (both made absolute and clean).
bool liesDirectlyInside(const QString &path, const QString &folder) {
    // An empty folder would otherwise stand for the current directory.
    if (path.isEmpty() || folder.isEmpty())
        return false;
    // Cleaning resolves ".." before the parent is taken: with folder /s, the path /s/../x becomes
    // /x, whose parent is not /s. Canonical forms then make links to the same directory compare
    // equal.
    const QFileInfo info(QDir::cleanPath(QDir(folder).absoluteFilePath(path)));
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath() is empty for a directory that does not exist, so without the first test
    // two missing directories would match.
    return !root.isEmpty() && parent == root;
}

// Reads spaces, an optional sign and digits up to the very end of the text: " 800" gives 800,
// while "8x" and an empty text give nothing. The leading spaces matter because timestampToString()
// pads a short year with them.
std::optional<qint64> leadingDecimal(const QString &text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    while (i < text.size() && text.at(i).isDigit())
        ++i;
    if (i != text.size())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.mid(start).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The levels of a sheet have no parent, so each shows its own shape, border dash, alignment,
// line kind, path and arrows whether or not it marks them customised; a sheet's file keeps only
// what is customised. A custom copy marks them, so that what it shows is what its file keeps.
void markShownLevelPropertiesCustomized(StyleSheet &sheet) {
    constexpr CustomizedProps topicBits = NodeStyle::BorderStyleBit | NodeStyle::StrokeStyleBit |
                                          NodeStyle::AlignmentBit;
    for (const auto &level : sheet.leveledNodeStyle()->styles())
        level->setPropCustomized(topicBits, true);
    constexpr CustomizedProps lineBits = RelationStyle::LineStyleBit | RelationStyle::PathStyleBit |
                                         RelationStyle::SourceArrowBit | RelationStyle::TargetArrowBit;
    for (const auto &level : sheet.leveledRelationStyle()->styles())
        level->setPropCustomized(lineBits, true);
}

} // namespace

// Installs a CustomColorScheme at once, because customColors() casts the scheme without checking
// its type.
CustomStyleSheet::CustomStyleSheet() : StyleSheet(QString()) {
    auto colors = std::make_shared<CustomColorScheme>();
    colors->setBackgroundColor(normalizedWhiteColor());
    colors->setFontColor(matteBlack());
    setColorScheme(colors);
}

// Always returns a sheet, even when the file cannot be read. The callers that register it ask
// isValid() and hasFileName() to tell a loaded sheet from an empty one.
std::shared_ptr<CustomStyleSheet> CustomStyleSheet::initFromFile(const QString &path) {
    auto sheet = initDefault();
    if (!path.isEmpty())
        sheet->loadFromFile(path);
    return sheet;
}

std::shared_ptr<CustomStyleSheet> CustomStyleSheet::initWithStyle(const StyleSheet &other) {
    auto sheet = initDefault();
    sheet->assign(other);
    return sheet;
}

// The key serves as the description too, so both change together.
void CustomStyleSheet::setStyleKeyName(const QString &key) {
    setStyleKey(key);
    setStyleDescription(key);
}

std::shared_ptr<CustomColorScheme> CustomStyleSheet::customColors() const {
    // An unchecked cast: it holds as long as the sheet's scheme is the one the constructor made or
    // another CustomColorScheme.
    return std::static_pointer_cast<CustomColorScheme>(colorScheme());
}

bool CustomStyleSheet::isValid() const {
    return customColors()->isValid();
}

// Drops the content, the palette and the timestamp but leaves m_fileName alone. commitStyleSheet()
// relies on this: it assigns, which clears, and then saves to the same file.
void CustomStyleSheet::clear() {
    StyleUpdateBatch batch(this);
    reset();
    customColors()->clear();
    customColors()->setFontColor(Color::fromRgb(0, 0, 0));
    customColors()->setBackgroundColor(Color::fromRgb(1, 1, 1));
    m_timestamp.reset();
}

void CustomStyleSheet::assign(const StyleSheet &sheet) {
    // Assigning a sheet to itself would clear the source before it is copied.
    if (&sheet == this)
        return;
    StyleUpdateBatch batch(this);
    clear();
    MindMapStyleBase::assign(&sheet);
    // Copies the colours into this sheet's own scheme and does not share the other's, so later
    // edits do not reach the other sheet.
    if (sheet.colorScheme())
        customColors()->assign(*sheet.colorScheme());
    markShownLevelPropertiesCustomized(*this);
    // Free texts without a colour of their own take the palette's text colour, as when the sheet
    // is read from its file.
    if (!textStyle()->isPropCustomized(TextStyle::TextColorBit))
        setTextColor(customColors()->fontColor());
}

bool CustomStyleSheet::hasEqualContent(const StyleSheet &sheet) const {
    // A sheet without a colour scheme has nothing to compare with and counts as different.
    if (!equals(&sheet) || !sheet.colorScheme())
        return false;
    return customColors()->equals(*sheet.colorScheme());
}

void CustomStyleSheet::setFileName(const QString &path) {
    // An unchanged path leaves the key alone too, so a caller that needs the key set anew has to
    // clear m_fileName first, as loadFromFile() does.
    if (path == m_fileName)
        return;
    m_fileName = path;
    // Only the last extension is cut off, so a base name such as "a.b" keeps its dot. An empty
    // path detaches the sheet from its file but keeps the key.
    if (!path.isEmpty())
        setStyleKeyName(QFileInfo(path).completeBaseName());
}

void CustomStyleSheet::setTimestamp(const std::optional<QDateTime> &timestamp) {
    m_timestamp = timestamp;
}

// ---- timestamps ----

QString CustomStyleSheet::timestampToString(const QDateTime &timestamp) {
    const QDateTime utc = timestamp.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    // For 5 March 2024, 07:08:09 UTC this gives "2024-03-05+07:08:09Z". timestampFromString()
    // splits at the same "+", "-" and ":".
    return QString::asprintf("%4d-%.2d-%.2d+%.2d:%.2d:%.2dZ", date.year(), date.month(), date.day(),
                             time.hour(), time.minute(), time.second());
}

// Reads what timestampToString() writes. Without the final "Z" the moment is taken as local time;
// either way the answer is in UTC. A wrong number of parts, a part that is not a number or an
// impossible date gives nothing.
std::optional<QDateTime> CustomStyleSheet::timestampFromString(const QString &value) {
    if (value.size() < 2)
        return std::nullopt;
    QString text = value;
    const bool utc = text.endsWith(QLatin1Char('Z'));
    if (utc)
        text.chop(1);
    const QStringList halves = text.split(QLatin1Char('+'));
    if (halves.size() != 2)
        return std::nullopt;
    const QStringList day = halves[0].split(QLatin1Char('-'));
    const QStringList clock = halves[1].split(QLatin1Char(':'));
    if (day.size() != 3 || clock.size() != 3)
        return std::nullopt;
    qint64 parts[6];
    for (int i = 0; i < 6; ++i) {
        const auto number = leadingDecimal(i < 3 ? day[i] : clock[i - 3]);
        // The range is checked before the conversions to int below, which would otherwise turn a
        // huge number into some other value.
        if (!number || *number < INT_MIN || *number > INT_MAX)
            return std::nullopt;
        parts[i] = *number;
    }
    const QDate date{int(parts[0]), int(parts[1]), int(parts[2])};
    const QTime time{int(parts[3]), int(parts[4]), int(parts[5])};
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime moment = utc ? QDateTime(date, time, QTimeZone::utc()) : QDateTime(date, time);
    if (!moment.isValid())
        return std::nullopt;
    return moment.toUTC();
}

// ---- XML ----

void CustomStyleSheet::loadFromXmlElement(XmlElement element) {
    // Adds to what the sheet holds: palette items are appended, so loadFromFile() clears first.
    // The order matters, as the general colours come before the style element that may refine
    // them.
    if (element.isNull())
        return;
    StyleUpdateBatch batch(this);
    StyleXmlFiler *filer = StyleXmlFiler::instance();
    const std::shared_ptr<CustomColorScheme> colors = customColors();

    const XmlElement general = element.firstChildElement("general");
    if (!general.isNull()) {
        setStyleKeyName(general.attribute("description"));
        m_timestamp = timestampFromString(general.attribute("timestamp"));
        const QString levelBased = general.attribute("levelbased");
        // Only "true", in any case, switches this on; a missing attribute switches it off.
        colors->setIsLevelBased(levelBased.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
        NodeBorderStyle border = BorderRoundRect;
        // A missing or unknown name leaves the border style as it was; the line style below works
        // the same way.
        if (stringToNodeBorderStyle(general.attribute("borderstyle"), &border))
            setBorderStyle(border);
        RelationLineStyle line = PenCable;
        if (stringToRelationLineStyle(general.attribute("penstyle"), &line))
            setLineStyle(line);
        if (filer) {
            if (const OptionalColor background = filer->readColor(general, "bkgnd-color"))
                colors->setBackgroundColor(*background);
            if (const OptionalColor text = filer->readColor(general, "font-color"))
                colors->setFontColor(*text);
        }
    }
    // Set before the style element is read, so that a text colour readStyleSheet() sets replaces
    // this one.
    setTextColor(colors->fontColor());

    const XmlElement style = element.firstChildElement("style");
    if (!style.isNull() && filer)
        filer->readStyleSheet(this, style);

    const XmlElement palette = element.firstChildElement("palette");
    if (!palette.isNull() && filer) {
        for (const XmlElement item : palette.children("item")) {
            const OptionalColor fill = filer->readColor(item, "fill-color");
            // An item without a readable fill is dropped whole, which keeps the fill and border
            // lists in step. One with only a fill gets a border colour derived from it.
            if (!fill)
                continue;
            const OptionalColor stroke = filer->readColor(item, "stroke-color");
            colors->addFillColor(*fill,
                                 stroke ? *stroke : QmColorScheme::getReducedLuminanceStrokeColor(*fill));
        }
    }
}

void CustomStyleSheet::saveToXmlElement(XmlElement element) const {
    if (element.isNull())
        return;
    StyleXmlFiler *filer = StyleXmlFiler::instance();
    if (!QUORVIX_SOFT_ASSERT(filer, "CustomStyleSheet.saveToXmlElement: no style filer installed"))
        return;
    const std::shared_ptr<CustomColorScheme> colors = customColors();

    XmlElement general = element.addChild("general");
    if (!styleKeyName().isEmpty())
        general.setAttribute("description", styleKeyName());
    if (m_timestamp)
        general.setAttribute("timestamp", timestampToString(*m_timestamp));
    // Written only when on, since loading treats a missing attribute as off.
    if (colors->isLevelBased())
        general.setAttribute("levelbased", u"true");
    filer->writeColor(general, colors->backgroundColor(), "bkgnd-color");
    filer->writeColor(general, colors->fontColor(), "font-color");

    filer->writeStyleSheet(this, element.addChild("style"));

    XmlElement palette = element.addChild("palette");
    // The order of the items is the order of the palette, as loading appends them one by one.
    for (int i = 0; i < colors->paletteCount(); ++i) {
        XmlElement item = palette.addChild("item");
        filer->writeColor(item, colors->fillColorAtIndex(i), "fill-color");
        filer->writeColor(item, colors->strokeColorAtIndex(i), "stroke-color");
    }
}

// ---- files ----

bool CustomStyleSheet::loadFromFile(const QString &path) {
    // Cleared before the file is opened, so after a failure the sheet is empty and not a mix of
    // old and new. The file name stays as it was in that case.
    clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaximumSheetFileSize)
        return false;
    // Asks for one byte more than the limit of 16,777,216. A file that grew after the size check
    // then yields more than the limit and is refused, not cut short and parsed.
    const QByteArray data = file.read(kMaximumSheetFileSize + 1);
    file.close();
    if (data.size() > kMaximumSheetFileSize)
        return false;
    const XmlDocument document = XmlDocument::fromData(data);
    const XmlElement root = document.rootElement();
    if (root.isNull() || !root.hasName("mindmap-colorscheme"))
        return false;
    loadFromXmlElement(root);
    // A sheet without a readable timestamp takes the file's modification time, cut to whole
    // seconds like the others.
    if (!m_timestamp) {
        const QDateTime modified = QFileInfo(path).lastModified();
        if (modified.isValid())
            m_timestamp = QDateTime::fromSecsSinceEpoch(modified.toSecsSinceEpoch(), QTimeZone::utc());
    }
    // The file name, not the description inside, is the key.
    m_fileName.clear();
    // With m_fileName just emptied this cannot return early, so the key goes back to the file name
    // even when the same path is loaded again.
    setFileName(path);
    return true;
}

void CustomStyleSheet::reloadFromFile() {
    // A copy is needed: loadFromFile() takes its path by reference and empties m_fileName before
    // it uses the path for the last time.
    const QString path = m_fileName;
    loadFromFile(path);
    // The sheet may stay registered with a palette that came back empty or with one pair; this
    // brings it up to the two pairs isValid() asks for.
    customColors()->validate();
    StyleManager::styleManager()->styleChanged(this);
}

bool CustomStyleSheet::saveToFile(QuorvixError *error) const {
    XmlDocument document("mindmap-colorscheme");
    document.setDocumentType("mindmap-colorscheme");
    saveToXmlElement(document.rootElement());
    XmlWriteOptions options;
    options.byteOrderMark = true;
    QuorvixError serialiseError;
    const QByteArray data = document.toData(options, &serialiseError);
    // No bytes means the document could not be serialised; the file on disk has not been touched
    // yet.
    if (data.isEmpty()) {
        setError(error, localizedError(StyleSheetFileWriteError, "style_sheet_not_saved", styleKeyName(),
                                       serialiseError.description));
        return false;
    }
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    QString reason;
    // A sheet without a file name fails here as well, with an empty reason.
    if (m_fileName.isEmpty() || !writeFileAtomically(m_fileName, data, &reason)) {
        setError(error,
                 localizedError(StyleSheetFileWriteError, "style_sheet_not_saved", styleKeyName(), reason));
        return false;
    }
    // Saving leaves the sheet's own data alone and is const, but the manager takes a sheet that is
    // not const.
    StyleManager::styleManager()->styleChanged(const_cast<CustomStyleSheet *>(this));
    return true;
}

bool CustomStyleSheet::commitStyleSheet(const StyleSheet &edited, QuorvixError *error) {
    // The edit is taken over before anything is saved and stays in memory if saving fails. A sheet
    // without a file needs no more than this.
    assign(edited);
    if (!hasFileName())
        return true;
    // Has to follow assign(), which resets the timestamp through clear().
    m_timestamp = nowInWholeSeconds();
    QuorvixError failure;
    if (saveToFile(&failure))
        return true;
    // The failure goes to the caller if it asked for one and is reported to the user otherwise, so
    // it is told once.
    if (error)
        *error = failure;
    else
        reportStyleFileFailure(failure);
    return false;
}

bool CustomStyleSheet::registerWithFileName(const std::shared_ptr<CustomStyleSheet> &sheet,
                                            const QString &path, QuorvixError *error) {
    // An existing file is never overwritten. These refusals leave the error unset, so a caller has
    // to look at the result itself.
    if (!sheet || path.isEmpty() || sheet->hasFileName() || QFileInfo::exists(path))
        return false;
    sheet->setFileName(path);
    sheet->m_timestamp = nowInWholeSeconds();
    if (!sheet->saveToFile(error)) {
        sheet->m_fileName.clear();
        return false;
    }
    if (!StyleManager::styleManager()->registerStyle(sheet, error)) {
        // The file was made a moment ago by the save above. Left in the folder, it could be loaded
        // as a sheet at the next start although registering it failed.
        QFile::remove(path);
        sheet->m_fileName.clear();
        return false;
    }
    return true;
}

bool CustomStyleSheet::isPlainFileNameKey(const QString &key) {
    // The length counts UTF-8 bytes, not characters: 100 letters "é" are 200 bytes and pass, 101
    // do not. A leading dot would make a hidden file or one of the names "." and "..".
    if (key.isEmpty() || key.startsWith(QLatin1Char('.')) || key.toUtf8().size() > kMaximumKeyBytes)
        return false;
    for (const QChar c : key) {
        // Separators would lead into another folder. Refusing surrogates shuts out every character
        // beyond the 16-bit range, such as most emoji.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control ||
            c.category() == QChar::Other_Format || c.isSurrogate() || c == QChar::Null)
            return false;
    }
    return true;
}

namespace {

// Saves an inline sheet under a file of the folder and registers it; false (the sheet keeps no
// file) when either fails, the failed save being reported.
bool storeAndRegister(const std::shared_ptr<CustomStyleSheet> &sheet, const QString &path) {
    // This also renames the sheet to the file's base name, and the saved description follows.
    // Taking the path away after a failure does not bring the old key back.
    sheet->setFileName(path);
    QuorvixError error;
    if (!sheet->saveToFile(&error)) {
        reportStyleFileFailure(error);
        sheet->setFileName(QString());
        return false;
    }
    if (!StyleManager::styleManager()->registerStyle(sheet)) {
        // Removes the file just written, so no unregistered copy stays behind.
        QFile::remove(path);
        sheet->setFileName(QString());
        return false;
    }
    return true;
}

} // namespace

// Finds the sheet that serves a map carrying its own copy. Null means the copy is refused: it is
// missing, already has a file, or its key is empty, reserved or used by a sheet that is not
// custom. Otherwise the answer is a registered sheet or the copy itself, which may have been
// stored and registered on the way. A user's sheet is never overwritten.
std::shared_ptr<StyleSheet>
CustomStyleSheet::registerInlineStyleSheet(const std::shared_ptr<CustomStyleSheet> &sheet) {
    if (!sheet || sheet->hasFileName())
        return nullptr;
    const QString key = sheet->styleKeyName();
    if (key.isEmpty() || key.startsWith(SystemStyleKeyPrefix, Qt::CaseInsensitive))
        return nullptr;
    StyleManager *manager = StyleManager::styleManager();
    const std::shared_ptr<StyleSheet> existing = manager->getStyleOnKey(key, false);
    if (existing && !existing->isCustomStyle())
        return nullptr;
    // Comes before the comparisons and the save: a stored sheet needs two pairs to be loaded
    // again, and a copy with one pair should compare equal to its padded, stored form.
    sheet->customColors()->validate();
    const QString folder = customStyleDirectory();

    if (existing) {
        // Needs no checked cast, as a sheet that is not custom was turned away above.
        const auto *own = static_cast<const CustomStyleSheet *>(existing.get());
        // A copy that cannot show its age gives way to the user's sheet.
        if (!sheet->m_timestamp)
            return existing;
        if (!own->m_timestamp)
            return sheet; // serves this map alone, unsaved
        // With the user's sheet at 10:00:05, a copy of 10:00:05 or earlier gives way. One of
        // 10:00:06 goes on below, unless its content is the same.
        if (*own->m_timestamp >= *sheet->m_timestamp || own->hasEqualContent(*sheet))
            return existing;
        // A newer copy that differs: it goes beside the user's sheet, never over it.
    } else if (!folder.isEmpty() && isPlainFileNameKey(key)) {
        const QString path = sheetPathForKey(folder, key);
        if (!QFileInfo::exists(path) && liesDirectlyInside(path, folder)) {
            storeAndRegister(sheet, path); // a copy that cannot be stored still serves its map
            return sheet;
        }
        // A file of that key that is not registered (unreadable, too small a palette) stays too.
    }

    // Without a folder or a usable file name the copy serves its map without being stored.
    if (folder.isEmpty() || !isPlainFileNameKey(key))
        return sheet;
    // For a key "Sea" this tries "Sea-2" up to "Sea-999" and takes the first name that is free
    // both in the registry and on disk.
    for (int n = 2; n < 1000; ++n) {
        const QString candidate = key + QLatin1Char('-') + QString::number(n);
        // The suffix can push a key over the length limit: 199 bytes and "-2" make 201. Later
        // numbers are no shorter, so the search ends.
        if (!isPlainFileNameKey(candidate))
            break;
        if (const auto registered = manager->getStyleOnKey(candidate, false)) {
            // An earlier import of this very copy.
            const auto *custom = dynamic_cast<const CustomStyleSheet *>(registered.get());
            // Opening the same map again ends here: the copy stored as "Sea-2" has the same
            // timestamp and content and is reused, so "Sea-3" is not made. The cast is checked,
            // because nothing has yet shown that this key belongs to a custom sheet.
            if (custom && custom->m_timestamp == sheet->m_timestamp && custom->hasEqualContent(*sheet))
                return registered;
            continue;
        }
        const QString path = sheetPathForKey(folder, candidate);
        // A file that is not registered keeps its name too, and the next number is tried.
        if (QFileInfo::exists(path) || !liesDirectlyInside(path, folder))
            continue;
        // Tried once only: if storing fails, the copy is still returned and serves its map without
        // a file.
        storeAndRegister(sheet, path);
        return sheet;
    }
    return sheet;
}

namespace {

// Holds the replacement for deleting files; empty means that removeFile() deletes the file itself.
CustomStyleSheet::FileRemover &fileRemover() {
    static CustomStyleSheet::FileRemover remover;
    return remover;
}

// On failure writes to the reason without a check, so the caller has to pass a string.
bool removeFile(const QString &path, QString *reason) {
    if (const CustomStyleSheet::FileRemover &remover = fileRemover())
        return remover(path, reason);
    QFile file(path);
    if (file.remove())
        return true;
    *reason = file.errorString();
    return false;
}

} // namespace

void CustomStyleSheet::setFileRemover(FileRemover remover) {
    fileRemover() = std::move(remover);
}

// Deletes the sheet's file first and unregisters it only afterwards, so when the deletion fails
// the sheet stays registered and matches the file still on disk. A null sheet counts as done.
bool CustomStyleSheet::unregister(const std::shared_ptr<CustomStyleSheet> &sheet, QuorvixError *error) {
    if (!sheet)
        return true;
    if (sheet->hasFileName()) {
        const QFileInfo info(sheet->m_fileName);
        QString reason;
        // The order of the tests matters, as the last one deletes. A file that is already gone, or
        // one outside the custom style folder, is left alone and the sheet is still unregistered.
        if (info.exists() && !info.isDir() && liesDirectlyInside(sheet->m_fileName, customStyleDirectory()) &&
            !removeFile(sheet->m_fileName, &reason)) {
            setError(error, localizedError(StyleSheetFileWriteError, "style_sheet_not_deleted",
                                           sheet->styleKeyName(), reason));
            return false;
        }
    }
    StyleManager::styleManager()->unregisterStyle(sheet);
    return true;
}

// Registers the sheet of an imported file, or refreshes the one that already has its key. Null
// means that the key belongs to a sheet that is not custom, or that the file could not be loaded
// or registered.
std::shared_ptr<CustomStyleSheet> CustomStyleSheet::customStyleImported(const QString &path) {
    const QString key = QFileInfo(path).completeBaseName();
    StyleManager *manager = StyleManager::styleManager();
    if (const auto existing = manager->getStyleOnKey(key, false)) {
        if (!existing->isCustomStyle())
            return nullptr;
        auto custom = std::static_pointer_cast<CustomStyleSheet>(existing);
        // Reads the registered sheet's own file again; the path given here only supplied the key.
        // The object stays the same, so those who hold it see the new content.
        custom->reloadFromFile();
        return custom;
    }
    auto sheet = initFromFile(path);
    // A file that failed to load leaves an empty palette and no file name, and is caught here.
    if (!sheet->isValid() || !sheet->hasFileName() || !manager->registerStyle(sheet))
        return nullptr;
    return sheet;
}

void CustomStyleSheet::loadCustomStylesFromDirectory(const QString &folder) {
    // Remembered before the check below, so customStyleDirectory() answers the folder even if it
    // does not exist yet.
    customStyleFolder() = folder;
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return;
    StyleManager *manager = StyleManager::styleManager();
    // The folder is the map library's: only the sheet files are looked at.
    const QFileInfoList entries = dir.entryInfoList({QStringLiteral("*.") + customStyleSheetExtension},
                                                    QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // The name filter ignores case, while this comparison does not, so a file whose extension
        // is written in other letters is passed over.
        if (entry.suffix() != customStyleSheetExtension)
            continue;
        auto sheet = initFromFile(entry.absoluteFilePath());
        // A sheet that could not be read or has fewer than two pairs is not registered; its file
        // stays where it is.
        if (sheet->isValid() && sheet->hasFileName())
            manager->registerStyle(sheet);
    }
}

QString CustomStyleSheet::customStyleDirectory() {
    return customStyleFolder();
}

} // namespace quorvix

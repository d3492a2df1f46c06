/*
 * Keeps the process-wide registry of style sheets and colour schemes and saves the display order
 * of the sheets. Two lists hold the sheets: one in registration order, used for key lookup and the
 * fallback sheet, and one in display order, which the user rearranges and which goes to a
 * property-list file. Registering and unregistering change both lists and then post a
 * notification. The global pointer is set inside the constructor, because building the system
 * sheets already reaches back into the registry.
 */
#include "styles/style_manager.h"

#include "styles/custom_style_sheet.h"
#include "styles/min_text_size_calculator.h"
#include "styles/style_file_feedback.h"

#include "platform/atomic_file.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "platform/xml_document.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <plist/plist.h>

#include <cstdlib>

namespace quorvix {

namespace {
StyleManager *g_styleManager = nullptr;

} // namespace

StyleManager *StyleManager::styleManager() {
    if (!g_styleManager) {
        auto *manager = new StyleManager(); // makes itself the shared instance at once
        Q_UNUSED(manager);
        StyleSheet::loadStyleSheetUserDefaults();
        // Minimum text boxes are kept ready for the fonts the sheets use.
        MinTextSizeCalculator::instance().setStyleSheetFontsProvider([] {
            // The lambda reads the four fonts when it is called, not now, so later font changes
            // are seen. It captures nothing and so holds no pointer to the manager.
            return QList<QFont>{StyleSheet::centralThemeFont(), StyleSheet::mainBranchFont(),
                                StyleSheet::subBranchFont(), StyleSheet::textFont()};
        });
    }
    return g_styleManager;
}

void StyleManager::releaseStyleManagerInstance() {
    StyleManager *manager = g_styleManager;
    // Cleared before the delete, so styleManager() can't hand out an object that is being
    // destroyed.
    g_styleManager = nullptr;
    delete manager;
}

StyleManager::StyleManager() {
    // The system sheets ask the shared registry for schemes and options while they are built.
    g_styleManager = this;
    // The options must exist before the sheets are registered, since options() answers null until
    // this line has run.
    m_options = std::make_unique<StyleSheetOptions>(this);
    registerSystemStyleSheets(this);
}

StyleManager::~StyleManager() {
    // Clears the global only when it still points here, so destroying this manager can't cut off
    // another one that has taken its place.
    if (g_styleManager == this)
        g_styleManager = nullptr;
}

void StyleManager::registerColorScheme(std::shared_ptr<QmColorScheme> scheme) {
    // Null is dropped here, which is why getColorSchemeOnKey() can dereference the entries
    // unchecked. Duplicate keys are accepted, and the earlier registration wins the lookup.
    if (scheme)
        m_colorSchemes.append(std::move(scheme));
}

std::shared_ptr<QmColorScheme> StyleManager::getColorSchemeOnKey(const QString &key) const {
    for (const auto &scheme : m_colorSchemes)
        if (scheme->colorSchemeKeyName() == key)
            return scheme;
    return m_colorSchemes.isEmpty() ? nullptr : m_colorSchemes.first();
}

// The index counts in m_styleSheets, the registration order. It doesn't fit orderedStyleSheets()
// or moveStyleSheetFromIndex(), which count in display order.
int StyleManager::indexOfStyleKey(const QString &key) const {
    if (key.isEmpty())
        return -1;
    for (int i = 0; i < m_styleSheets.size(); ++i)
        if (m_styleSheets[i]->styleKeyName().compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::shared_ptr<StyleSheet> StyleManager::getStyleOnKey(const QString &key, bool returnDefault) const {
    const int index = indexOfStyleKey(key);
    if (index >= 0)
        return m_styleSheets[index];
    // The fallback is the sheet registered first, not the one chosen with setDefaultStyle().
    return returnDefault && !m_styleSheets.isEmpty() ? m_styleSheets.first() : nullptr;
}

std::shared_ptr<StyleSheet> StyleManager::defaultStyle() {
    // The weak pointer doesn't keep the sheet alive. When it is unset or expired, the built-in key
    // is looked up, with the first sheet as a fallback, and the result is remembered. An empty
    // registry gives null, and the next call tries again.
    std::shared_ptr<StyleSheet> sheet = m_defaultStyle.lock();
    if (!sheet) {
        sheet = getStyleOnKey(QuorvixDefaultStyleName, true);
        m_defaultStyle = sheet;
    }
    return sheet;
}

void StyleManager::setDefaultStyle(const std::shared_ptr<StyleSheet> &sheet) {
    if (sheet == m_defaultStyle.lock())
        return;
    if (sheet && m_styleSheets.contains(sheet))
        m_defaultStyle = sheet;
    else
        m_defaultStyle.reset();
}

bool StyleManager::registerStyle(const std::shared_ptr<StyleSheet> &sheet, QuorvixError *error) {
    // A null sheet is refused without filling error, unlike the three refusals below. Those are
    // tested in a fixed order, so the first that applies decides the error.
    if (!sheet)
        return false;
    const QString key = sheet->styleKeyName();
    if (key.isEmpty()) {
        setError(error, QuorvixErrorWithDetails(StyleKeyEmptyError,
                                                localizedString(QStringLiteral("style_key_empty"))));
        return false;
    }
    // Case is ignored as in the key lookup, so a custom sheet named "System.Mine" is refused just
    // like "system.mine".
    if (!sheet->isSystemStyle() && key.startsWith(SystemStyleKeyPrefix, Qt::CaseInsensitive)) {
        setError(error,
                 QuorvixErrorWithDetails(StyleKeyReservedError,
                                         localizedString(QStringLiteral("style_key_reserved")).arg(key)));
        return false;
    }
    if (indexOfStyleKey(key) >= 0) {
        setError(error,
                 QuorvixErrorWithDetails(StyleKeyInUseError,
                                         localizedString(QStringLiteral("style_key_in_use")).arg(key)));
        return false;
    }
    // Both lists are extended before the notification goes out, so an observer that reads the
    // registry finds the new sheet in either one, at the end.
    m_styleSheets.append(sheet);
    m_orderedStyleSheets.append(sheet);
    styleAdded(sheet.get());
    return true;
}

void StyleManager::unregisterStyle(const std::shared_ptr<StyleSheet> &sheet) {
    if (!sheet)
        return;
    // The lists may hold the last references to the sheet. This copy keeps it alive until the
    // removal notification, which carries a raw pointer, has been posted.
    const std::shared_ptr<StyleSheet> keepAlive = sheet;
    if (m_defaultStyle.lock() == sheet)
        m_defaultStyle.reset();
    m_styleSheets.removeAll(sheet);
    m_orderedStyleSheets.removeAll(sheet);
    styleRemoved(keepAlive.get());
}

void StyleManager::styleOptionsChanged() {
    // The loop walks a copy, so a sheet that reacts by registering or unregistering another one
    // doesn't change the list under the loop.
    const QList<std::shared_ptr<StyleSheet>> sheets = m_styleSheets;
    for (const auto &sheet : sheets)
        if (!sheet->isCustomStyle()) // the options are those of the system sheets
            sheet->styleOptionsChanged();
    // Posted once, after the system sheets have been told, so observers don't see some of them
    // still waiting for the change.
    NotificationCenter::defaultCenter().postNotification(StyleSheetOptionsChangedNotification);
}

void StyleManager::styleChanged(StyleSheet *sheet) {
    NotificationCenter::defaultCenter().postNotification(styleSheetChangedNotification, sheet);
}

void StyleManager::styleAdded(StyleSheet *sheet) {
    NotificationCenter::defaultCenter().postNotification(styleSheetAddedNotification, sheet);
}

void StyleManager::styleRemoved(StyleSheet *sheet) {
    NotificationCenter::defaultCenter().postNotification(styleSheetRemovedNotification, sheet);
}

QString StyleManager::styleSheetsOrderFilePath() const {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("stylesheet-order.plist"));
}

namespace {

// The strings of a property-list array file; nullopt when it is not one.
std::optional<QStringList> readStringArrayPlist(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    // An empty file counts as unreadable, not as an empty order. The cap of 16 MiB also keeps the
    // size within the 32-bit length that the parser takes.
    if (data.isEmpty() || data.size() > 16 * 1024 * 1024)
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(data.constData(), uint32_t(data.size()), &root);
    if (!root)
        return std::nullopt;
    std::optional<QStringList> result;
    if (plist_get_node_type(root) == PLIST_ARRAY) {
        QStringList keys;
        const uint32_t count = plist_array_get_size(root);
        for (uint32_t i = 0; i < count; ++i) {
            // The item is borrowed from the array and goes away with root. The text fetched from
            // it below is a separate copy that has to be freed here.
            plist_t item = plist_array_get_item(root, i);
            // An entry of another type is skipped, so it doesn't cost the rest of the list.
            if (plist_get_node_type(item) != PLIST_STRING)
                continue;
            char *text = nullptr;
            plist_get_string_val(item, &text);
            if (text) {
                keys << QString::fromUtf8(text);
                free(text);
            }
        }
        result = keys;
    }
    plist_free(root);
    return result;
}

bool writeStringArrayPlist(const QString &path, const QStringList &strings, QString *reason) {
    plist_t root = plist_new_array();
    // The array takes over each string node, so freeing root below frees the strings too.
    for (const QString &s : strings)
        plist_array_append_item(root, plist_new_string(s.toUtf8().constData()));
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    plist_free(root);
    if (!xml) {
        *reason = QStringLiteral("property list could not be serialised");
        return false;
    }
    // QByteArray copies the bytes, so the library's buffer can be released at once.
    const QByteArray data(xml, int(length));
    plist_to_xml_free(xml);

    // The folder may not exist yet when the order is first saved.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return writeFileAtomically(path, data, reason);
}

} // namespace

// Merges the saved keys with the registered sheets. With A, B and C registered and the keys C, X,
// A, C on file, the result is C, A, B: X is unknown, the second C is a duplicate, and B is added
// because the file lacks it. The sheets have to be registered before this call to get their saved
// places.
void StyleManager::loadStyleSheetOrder() {
    m_orderedStyleSheets.clear();
    const std::optional<QStringList> keys = readStringArrayPlist(styleSheetsOrderFilePath());
    if (!keys) {
        m_orderedStyleSheets = m_styleSheets;
        return;
    }
    for (const QString &key : *keys) {
        const int index = indexOfStyleKey(key);
        if (index >= 0 && !m_orderedStyleSheets.contains(m_styleSheets[index]))
            m_orderedStyleSheets.append(m_styleSheets[index]);
    }
    for (const auto &sheet : m_styleSheets)
        if (!m_orderedStyleSheets.contains(sheet))
            m_orderedStyleSheets.append(sheet);
}

// Logs a failure and fills error but doesn't call the reporter; moveStyleSheetFromIndex() does
// that itself.
bool StyleManager::saveStyleSheetOrder(QuorvixError *error) {
    QStringList keys;
    for (const auto &sheet : m_orderedStyleSheets)
        keys << sheet->styleKeyName();
    QString reason;
    if (!writeStringArrayPlist(styleSheetsOrderFilePath(), keys, &reason)) {
        qWarning() << "Could not save the style sheet order:" << reason;
        setError(error,
                 QuorvixErrorWithDetails(StyleOrderWriteError,
                                         localizedString(QStringLiteral("style_order_not_saved")), reason));
        return false;
    }
    return true;
}

bool StyleManager::moveStyleSheetFromIndex(int from, int to, QuorvixError *saveError) {
    const int n = int(m_orderedStyleSheets.size());
    if (n == 0)
        return false;
    to = qMin(to, n);
    if (from >= n)
        from = n - 1;
    if (from < 0 || to < 0 || from == to)
        return false;
    // Swapping neighbours shifts the sheets in between by one place and keeps their relative
    // order. In A B C D, moving 3 to 1 gives A D B C, and moving 0 to 2 gives B C A D.
    if (from > to) {
        for (int i = from; i > to; --i)
            m_orderedStyleSheets.swapItemsAt(i, i - 1);
    } else {
        // The target may still equal n here, meaning the end of the list; the second bound stops
        // the swaps at the last place.
        for (int i = from; i < to && i < n - 1; ++i)
            m_orderedStyleSheets.swapItemsAt(i, i + 1);
    }
    // A local error is used so that the reporter gets the details even when the caller passes no
    // saveError.
    QuorvixError error;
    if (!saveStyleSheetOrder(&error)) {
        reportStyleFileFailure(error);
        setError(saveError, error);
    }
    return true;
}

bool StyleManager::exportSystemStyleSheets(const QString &path, QuorvixError *error) {
    const bool wasClassic = m_options->useClassicStyles();
    const bool wasDark = m_options->useDarkMode();
    // Switched before the loop so that the sheets are copied in the classic look with dark
    // variants. The loop must not return early, or the user's options would stay switched.
    m_options->setTemporarily(true, true);

    XmlDocument document("styles");
    XmlElement root = document.rootElement();
    for (const auto &sheet : std::as_const(m_styleSheets)) {
        if (sheet->isCustomStyle())
            continue;
        // The changes below are made to a copy, so the registered sheet keeps its timestamp and
        // its customised marks.
        const auto copy = CustomStyleSheet::initWithStyle(*sheet);
        copy->setTimestamp(std::nullopt);
        // Marking the property as customised gets the border style written for a level that
        // doesn't set it itself; the next loop does the same for line styles.
        for (const auto &level : copy->leveledNodeStyle()->styles())
            level->setPropCustomized(NodeStyle::BorderStyleBit, true);
        for (const auto &level : copy->leveledRelationStyle()->styles())
            level->setPropCustomized(RelationStyle::LineStyleBit, true);
        XmlElement element = root.addChild("style");
        element.setAttribute("name", sheet->styleDescription());
        element.setAttribute("classic-styles", u"true");
        element.setAttribute("dark-mode", u"true");
        copy->saveToXmlElement(element);
    }

    // Restored before the file is written, so a failed write can't leave the export settings in
    // force.
    m_options->setTemporarily(wasClassic, wasDark);

    QuorvixError serialiseError;
    const QByteArray data = document.toData({}, &serialiseError);
    QString reason;
    // Empty data means the document could not be serialised, and the write is then skipped. In
    // that case reason stays empty, so the detail comes from serialiseError.
    if (data.isEmpty() || !writeFileAtomically(path, data, &reason)) {
        const QuorvixError failure = QuorvixErrorWithDetails(
            StyleExportWriteError, localizedString(QStringLiteral("style_export_failed")),
            data.isEmpty() ? serialiseError.description : reason);
        reportStyleFileFailure(failure);
        setError(error, failure);
        return false;
    }
    return true;
}

} // namespace quorvix

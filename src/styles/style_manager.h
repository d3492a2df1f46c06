#pragma once

#include "platform/quorvix_error.h"
#include "styles/qm_color_scheme.h"
#include "styles/style_sheet.h"
#include "styles/style_sheet_options.h"

#include <QList>
#include <QString>

#include <memory>

#include "styles/style_notifications.h"

namespace quorvix {

inline const QString QuorvixDefaultStyleName = QStringLiteral("system.bright-palette");
inline const QString SystemStyleKeyPrefix = QStringLiteral("system.");

// The registry of every style sheet and built-in colour scheme, the user's
// display order of the sheets and the options of the system sheets.
class StyleManager {
public:
    // The shared registry, created (with the system sheets) on first use.
    static StyleManager *styleManager();
    static void releaseStyleManagerInstance();

    ~StyleManager();
    StyleManager(const StyleManager &) = delete;
    StyleManager &operator=(const StyleManager &) = delete;

    void registerColorScheme(std::shared_ptr<QmColorScheme> scheme);
    // Exact key; the first registered scheme ("bright-palette") when none matches.
    std::shared_ptr<QmColorScheme> getColorSchemeOnKey(const QString &key) const;

    // Case-insensitive; −1 for an empty key or none.
    int indexOfStyleKey(const QString &key) const;
    // The sheet for the key; else the first registered sheet when asked, else null.
    std::shared_ptr<StyleSheet> getStyleOnKey(const QString &key, bool returnDefault) const;
    std::shared_ptr<StyleSheet> defaultStyle();
    void setDefaultStyle(const std::shared_ptr<StyleSheet> &sheet);

    // Registers a sheet. Refused (false, error filled) when the key is empty,
    // equals an already registered key apart from case, or uses the prefix
    // "system." without being a built-in sheet.
    bool registerStyle(const std::shared_ptr<StyleSheet> &sheet, QuorvixError *error = nullptr);
    void unregisterStyle(const std::shared_ptr<StyleSheet> &sheet);

    void styleOptionsChanged();
    void styleChanged(StyleSheet *sheet);
    void styleAdded(StyleSheet *sheet);
    void styleRemoved(StyleSheet *sheet);

    QString styleSheetsOrderFilePath() const;
    void loadStyleSheetOrder();
    bool saveStyleSheetOrder(QuorvixError *error = nullptr);
    // Moves a sheet in the display order and saves it; false when nothing moved.
    // A failure to save leaves the new order in memory, fills saveError and is
    // reported through the style-file reporter.
    bool moveStyleSheetFromIndex(int from, int to, QuorvixError *saveError = nullptr);

    // Writes every system sheet, in the classic look with dark variants, into
    // one "styles" document: per sheet a "style" element ("name",
    // "classic-styles", "dark-mode") holding the sheet's full content as a
    // custom sheet file does, without timestamp and with the border and line
    // styles of every level written out. The user's options are restored
    // afterwards. False (error filled, failure reported) when the file cannot
    // be written.
    bool exportSystemStyleSheets(const QString &path, QuorvixError *error = nullptr);

    const QList<std::shared_ptr<StyleSheet>> &styleSheets() const { return m_styleSheets; }
    const QList<std::shared_ptr<StyleSheet>> &orderedStyleSheets() const { return m_orderedStyleSheets; }
    const QList<std::shared_ptr<QmColorScheme>> &colorSchemes() const { return m_colorSchemes; }
    StyleSheetOptions *options() const { return m_options.get(); }

private:
    StyleManager();

    QList<std::shared_ptr<StyleSheet>> m_styleSheets;
    QList<std::shared_ptr<StyleSheet>> m_orderedStyleSheets;
    QList<std::shared_ptr<QmColorScheme>> m_colorSchemes;
    std::weak_ptr<StyleSheet> m_defaultStyle;
    std::unique_ptr<StyleSheetOptions> m_options;
};

// Creates the 25 built-in schemes and the 17 system sheets and registers them.
void registerSystemStyleSheets(StyleManager *manager);

} // namespace quorvix

#pragma once

#include "styles/leveled_mind_map_style.h"
#include "styles/qm_color_scheme.h"

#include <QFont>
#include <QString>

#include <memory>
#include <optional>

#include "styles/style_notifications.h"

namespace quorvix {

class StyleSheetOptions;
class MindMap;
class MindMapNode;

// The complete named look of a map: a leveled map style paired with a colour
// scheme. The base of the system sheets and of the user's custom sheets.
class StyleSheet : public LeveledMindMapStyle {
public:
    explicit StyleSheet(const QString &key);
    // Takes the registered scheme for colorKey (the first scheme for an
    // unknown key) and its text colour for free texts; the registry must exist.
    StyleSheet(const QString &key, const QString &colorKey);

    QString styleKeyName() const { return m_key; }
    QString description() const { return m_styleDescription; }
    QString styleDescription() const { return m_styleDescription; }
    void setStyleDescription(const QString &description) { m_styleDescription = description; }
    virtual bool isCustomStyle() const { return false; }
    // One of the built-in sheets (their keys begin with "system.").
    virtual bool isSystemStyle() const { return false; }

    const std::shared_ptr<QmColorScheme> &colorScheme() const { return m_colorScheme; }
    void setColorScheme(std::shared_ptr<QmColorScheme> scheme) { m_colorScheme = std::move(scheme); }

    // The level-0 topic and parent-line styles.
    std::shared_ptr<NodeStyle> nodeStyle() const { return leveledNodeStyle()->styles().first(); }
    std::shared_ptr<RelationStyle> parentRelationStyle() const {
        return leveledRelationStyle()->styles().first();
    }

    RelationLineStyle lineStyle() const { return parentRelationStyle()->lineStyle(); }
    // Also derives the cross-link style from the new line style.
    void setLineStyle(RelationLineStyle style);
    void setBorderStyle(NodeBorderStyle style);
    // The free-text colour.
    void setTextColor(const OptionalColor &color);
    // The colour scheme's background.
    Color backgroundColor() const override;

    void applyModernTaperedRelationStyle();
    void applyModernThinSolidTaperedRelationStyle();
    void applyClassicThinSolidRelationStyle();

    // Rebuilds the look for the registry's current options and announces the change.
    void styleOptionsChanged();
    // Builds the look for the given options without announcing it.
    virtual void applyOptions(const StyleSheetOptions &options);

    // The global fonts.
    static QFont defaultCentralThemeFont();
    static QFont defaultMainBranchFont();
    static QFont defaultSubBranchFont();
    static QFont defaultTextFont();
    static QFont defaultOutlineFont();
    static QFont centralThemeFont();
    static QFont mainBranchFont();
    static QFont subBranchFont();
    static QFont textFont();
    static QFont outlineFont();
    static QFont autoNumberFont();
    // Replaces every given font that differs from the current one; when one
    // changed (and the user's fonts are not being loaded) posts
    // "QuorvixStyleFontsChangeNotification" and stores all five.
    static void changeStyleSheetFonts(const std::optional<QFont> &centralTheme,
                                      const std::optional<QFont> &mainBranch,
                                      const std::optional<QFont> &subBranch, const std::optional<QFont> &text,
                                      const std::optional<QFont> &outline);
    static void restoreDefaultFonts();
    static void loadStyleSheetUserDefaults();
    static void saveStyleSheetUserDefaults();

protected:
    void setStyleKey(const QString &key) { m_key = key; }
    // Sets the light or dark scheme (the light key plus ".dark") and the free-text colour.
    void applySchemeForOptions(const QString &lightSchemeKey, const StyleSheetOptions &options);

private:
    QString m_key;
    QString m_styleDescription;
    std::shared_ptr<QmColorScheme> m_colorScheme;
};

inline const QString CentralThemeNormalizedUserFontKeyName =
    QStringLiteral("CentralThemeNormalizedUserFontKeyName");
inline const QString MainBranchNormalizedUserFontKeyName =
    QStringLiteral("MainBranchNormalizedUserFontKeyName");
inline const QString SubBranchNormalizedUserFontKeyName =
    QStringLiteral("SubBranchNormalizedUserFontKeyName");
inline const QString TextNormalizedUserFontKeyName = QStringLiteral("TextNormalizedUserFontKeyName");
inline const QString OutlineNormalizedUserFontKeyName = QStringLiteral("OutlineNormalizedUserFontKeyName");

} // namespace quorvix

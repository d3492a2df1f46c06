#pragma once

#include "styles/style_sheet.h"

#include <memory>

namespace quorvix {

class StyleManager;

// A built-in sheet: key "system." and a name, a light colour scheme whose
// ".dark" twin serves the dark option, and a display name from the string table.
class SystemStyleSheet : public StyleSheet {
public:
    SystemStyleSheet(const QString &name, const QString &schemeKey, const QString &nameKey);
    bool isSystemStyle() const override { return true; }
    QString lightSchemeKey() const { return m_lightSchemeKey; }

protected:
    void applyScheme(const StyleSheetOptions &options) { applySchemeForOptions(m_lightSchemeKey, options); }
    // Level style `level` of the topic styles.
    std::shared_ptr<NodeStyle> nodeLevel(int level) const { return leveledNodeStyle()->styles()[level]; }
    void setFixedBorderWidth(int level, double width);
    void clearBorderWidth(int level);

private:
    QString m_lightSchemeKey;
};

// The sheets that switch between a classic look and a modern one (finer
// topic border, tapered parent lines).
class ClassicStyleBase : public SystemStyleSheet {
public:
    using SystemStyleSheet::SystemStyleSheet;
    void applyOptions(const StyleSheetOptions &options) override;

protected:
    virtual bool switchesScheme() const { return true; }
    virtual void applyClassicStyle(const StyleSheetOptions &options);
    virtual void applyModernNodeStyle(const StyleSheetOptions &options);
    virtual void applyModernRelationStyle(const StyleSheetOptions &options);
    virtual void applyModernStyle(const StyleSheetOptions &options);
};

// The 17 system sheets in registration order, each built for the given options.
QList<std::shared_ptr<StyleSheet>> createSystemStyleSheets(const StyleSheetOptions &options);

} // namespace quorvix

#pragma once

#include <QString>
#include <QtGlobal>

namespace quorvix {

class StyleManager;

// 0 follow the application's appearance, 1 light, 2 dark.
enum StyleColorMode : quint64 { StyleColorModeAuto = 0, StyleColorModeLight = 1, StyleColorModeDark = 2 };

inline const QString StyleSheetOptionsUseClassicStylesKey =
    QStringLiteral("StyleSheet.Options.UseClassicStyles");
inline const QString StyleSheetOptionsColorModeKey = QStringLiteral("StyleSheet.Options.ColorMode");

// The user's choices for the system sheets: classic or modern look, light or dark variants.
class StyleSheetOptions {
public:
    explicit StyleSheetOptions(StyleManager *manager);

    bool useClassicStyles() const { return m_useClassicStyles; }
    void setUseClassicStyles(bool use);
    bool useDarkMode() const { return m_useDarkMode; }
    void setUseDarkMode(bool use);
    quint64 colorMode() const { return m_colorMode; }
    void setColorMode(quint64 mode);
    // Derives dark mode from the colour mode (and, in mode 0, from the application palette).
    void updateUsingDarkMode();

    // Whether the application's palette is a dark one.
    static bool isAppInDarkMode();

private:
    friend class StyleManager;
    // Changes the options for a moment without storing them (export of the system sheets).
    void setTemporarily(bool classic, bool dark);

    StyleManager *m_manager;
    bool m_useClassicStyles = false;
    bool m_useDarkMode = false;
    quint64 m_colorMode = StyleColorModeAuto;
};

} // namespace quorvix

/*
 * Keeps the classic or modern and light or dark choices, reading them from the user defaults at
 * construction and storing later changes of style and colour mode there. The colour mode is
 * resolved into a plain dark flag. The manager is told after a new value is in place, and not at
 * all when nothing differs. Temporary values bypass the defaults.
 */
#include "styles/style_sheet_options.h"

#include "platform/user_defaults.h"
#include "styles/style_manager.h"

#include <QGuiApplication>
#include <QPalette>

namespace quorvix {

StyleSheetOptions::StyleSheetOptions(StyleManager *manager) : m_manager(manager) {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    m_useClassicStyles = defaults.boolForKey(StyleSheetOptionsUseClassicStylesKey);
    m_colorMode = quint64(defaults.integerForKey(StyleSheetOptionsColorModeKey));
    // The flag starts false, so during construction only a dark result reaches the manager.
    updateUsingDarkMode();
}

void StyleSheetOptions::setUseClassicStyles(bool use) {
    if (use == m_useClassicStyles)
        return;
    m_useClassicStyles = use;
    UserDefaults::standardUserDefaults().setBool(StyleSheetOptionsUseClassicStylesKey, use);
    m_manager->styleOptionsChanged();
}

void StyleSheetOptions::setColorMode(quint64 mode) {
    if (mode == m_colorMode)
        return;
    m_colorMode = mode;
    UserDefaults::standardUserDefaults().setInteger(StyleSheetOptionsColorModeKey, qint64(mode));
    updateUsingDarkMode();
}

void StyleSheetOptions::updateUsingDarkMode() {
    switch (m_colorMode) {
    case StyleColorModeDark:
        setUseDarkMode(true);
        break;
    case StyleColorModeLight:
        setUseDarkMode(false);
        break;
    case StyleColorModeAuto:
        setUseDarkMode(isAppInDarkMode());
        break;
    // An unknown stored mode, say 7, leaves the dark flag as it was.
    default:
        break;
    }
}

void StyleSheetOptions::setUseDarkMode(bool use) {
    if (use == m_useDarkMode)
        return;
    m_useDarkMode = use;
    m_manager->styleOptionsChanged();
}

void StyleSheetOptions::setTemporarily(bool classic, bool dark) {
    if (classic == m_useClassicStyles && dark == m_useDarkMode)
        return;
    m_useClassicStyles = classic;
    m_useDarkMode = dark;
    m_manager->styleOptionsChanged();
}

bool StyleSheetOptions::isAppInDarkMode() {
    // Without a GUI application there is no palette to ask, so the answer is light.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

} // namespace quorvix

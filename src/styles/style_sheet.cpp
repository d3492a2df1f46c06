/*
 * Restyles a map's lines, topics and texts through the styles a sheet holds, and keeps one set of
 * fonts for the whole process. When options change, styleOptionsChanged() lets applyOptions()
 * adjust the sheet and then informs the StyleManager. The font getters fill empty slots with
 * defaults on first use. Fonts are replaced through changeStyleSheetFonts(), also when defaults
 * are restored or stored fonts are loaded, and it announces and saves a change unless a load is
 * under way.
 */
#include "styles/style_sheet.h"

#include "platform/notification_center.h"
#include "platform/user_defaults.h"
#include "styles/style_manager.h"

namespace quorvix {

StyleSheet::StyleSheet(const QString &key) : m_key(key) {}

// A key without a scheme leaves m_colorScheme null; the text colour then stays untouched and
// backgroundColor() falls back to LeveledMindMapStyle.
StyleSheet::StyleSheet(const QString &key, const QString &colorKey) : m_key(key) {
    m_colorScheme = StyleManager::styleManager()->getColorSchemeOnKey(colorKey);
    if (m_colorScheme)
        setTextColor(m_colorScheme->fontColor());
}

void StyleSheet::setLineStyle(RelationLineStyle style) {
    parentRelationStyle()->setLineStyle(style);
    crossLinkStyle()->deriveCrossLinkLineStyle(style, true);
}

void StyleSheet::setBorderStyle(NodeBorderStyle style) {
    nodeStyle()->setBorderStyle(style);
}

void StyleSheet::setTextColor(const OptionalColor &color) {
    textStyle()->setTextColor(color);
}

Color StyleSheet::backgroundColor() const {
    return m_colorScheme ? m_colorScheme->backgroundColor() : LeveledMindMapStyle::backgroundColor();
}

// The level count comes first because index 1 below needs two levels. Both get width 2.0, marked
// as customised; the first is tapered and the second solid thick.
void StyleSheet::applyModernTaperedRelationStyle() {
    auto leveled = leveledRelationStyle();
    leveled->setNumberOfLevels(2);
    for (const auto &level : leveled->styles()) {
        level->setLineWidth(2.0);
        level->setPropCustomized(RelationStyle::LineWidthBit, true);
    }
    leveled->styles()[0]->setLineStyle(PenTapered);
    leveled->styles()[1]->setLineStyle(PenSolidThick);
}

void StyleSheet::applyModernThinSolidTaperedRelationStyle() {
    auto leveled = leveledRelationStyle();
    leveled->setNumberOfLevels(2);
    leveled->styles()[0]->setLineWidth(2.0);
    leveled->styles()[0]->setPropCustomized(RelationStyle::LineWidthBit, true);
    leveled->styles()[0]->setLineStyle(PenTapered);
    leveled->styles()[1]->setLineStyle(PenSolidThin);
}

void StyleSheet::applyClassicThinSolidRelationStyle() {
    auto leveled = leveledRelationStyle();
    leveled->setNumberOfLevels(1);
    leveled->styles()[0]->setLineStyle(PenSolidThin);
    // Clears the mark that the two tapered variants set on this level, so the width no longer
    // counts as customised.
    leveled->styles()[0]->setPropCustomized(RelationStyle::LineWidthBit, false);
}

void StyleSheet::styleOptionsChanged() {
    StyleManager *manager = StyleManager::styleManager();
    // The options go in before the manager is told, so whoever reacts to styleChanged() finds the
    // new look.
    applyOptions(*manager->options());
    manager->styleChanged(this);
}

void StyleSheet::applyOptions(const StyleSheetOptions &) {}

// In dark mode the key gets a suffix: "ocean" becomes "ocean.dark". The text colour is taken from
// the scheme only if one is held afterwards; otherwise it is not set here.
void StyleSheet::applySchemeForOptions(const QString &lightSchemeKey, const StyleSheetOptions &options) {
    const QString key = options.useDarkMode() ? lightSchemeKey + QStringLiteral(".dark") : lightSchemeKey;
    setColorScheme(StyleManager::styleManager()->getColorSchemeOnKey(key));
    if (m_colorScheme)
        setTextColor(m_colorScheme->fontColor());
}

// ---- global fonts ----

namespace {

QFont makeFont(double size, bool bold) {
    // Named whether or not the font database lists the family: the system's
    // font matching substitutes a metric-compatible face (or its own sans
    // serif), and the name stays the one maps and styles expect.
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(size);
    font.setBold(bold);
    return font;
}

struct GlobalFonts {
    std::optional<QFont> centralTheme, mainBranch, subBranch, text, outline, autoNumber;
    bool loadingUserFonts = false;
};

GlobalFonts &globalFonts() {
    static GlobalFonts fonts;
    return fonts;
}

// An empty slot means the font was neither requested nor replaced yet. The default is stored
// through the reference, so it is made once and later replacements win.
QFont cached(std::optional<QFont> &slot, QFont (*makeDefault)()) {
    if (!slot)
        slot = makeDefault();
    return *slot;
}

// A missing, empty or unreadable entry gives nullopt, which changeStyleSheetFonts() takes as a
// request to leave that font alone.
std::optional<QFont> fontForKey(const QString &key) {
    const QString text = UserDefaults::standardUserDefaults().stringForKey(key);
    if (text.isEmpty())
        return std::nullopt;
    QFont font;
    if (!font.fromString(text))
        return std::nullopt;
    return font;
}

} // namespace

QFont StyleSheet::defaultCentralThemeFont() {
    return makeFont(20, true);
}
QFont StyleSheet::defaultMainBranchFont() {
    return makeFont(16, true);
}
QFont StyleSheet::defaultSubBranchFont() {
    return makeFont(14, false);
}
QFont StyleSheet::defaultTextFont() {
    return makeFont(14, false);
}
QFont StyleSheet::defaultOutlineFont() {
    return makeFont(9, false);
}
QFont StyleSheet::centralThemeFont() {
    return cached(globalFonts().centralTheme, &defaultCentralThemeFont);
}
QFont StyleSheet::mainBranchFont() {
    return cached(globalFonts().mainBranch, &defaultMainBranchFont);
}
QFont StyleSheet::subBranchFont() {
    return cached(globalFonts().subBranch, &defaultSubBranchFont);
}
QFont StyleSheet::textFont() {
    return cached(globalFonts().text, &defaultTextFont);
}
QFont StyleSheet::outlineFont() {
    return cached(globalFonts().outline, &defaultOutlineFont);
}
QFont StyleSheet::autoNumberFont() {
    // Has no counterpart in changeStyleSheetFonts(), so it stays at 12 points and not bold.
    return cached(globalFonts().autoNumber, [] { return makeFont(12, false); });
}

void StyleSheet::changeStyleSheetFonts(const std::optional<QFont> &centralTheme,
                                       const std::optional<QFont> &mainBranch,
                                       const std::optional<QFont> &subBranch,
                                       const std::optional<QFont> &text,
                                       const std::optional<QFont> &outline) {
    GlobalFonts &fonts = globalFonts();
    bool replaced = false;
    // The current font comes from the getter, so an empty slot is compared by its default: for an
    // untouched text font, Arial 14 regular counts as no change and Arial 15 as one.
    auto replace = [&replaced](std::optional<QFont> &slot, QFont current, const std::optional<QFont> &font) {
        if (font && !(*font == current)) {
            slot = *font;
            replaced = true;
        }
    };
    replace(fonts.centralTheme, centralThemeFont(), centralTheme);
    replace(fonts.mainBranch, mainBranchFont(), mainBranch);
    replace(fonts.subBranch, subBranchFont(), subBranch);
    replace(fonts.text, textFont(), text);
    replace(fonts.outline, outlineFont(), outline);
    // Checked after all five slots, so listeners see the finished set and get one notification
    // however many fonts changed. During a load both steps are skipped, which keeps fonts just
    // read from being written back.
    if (replaced && !fonts.loadingUserFonts) {
        NotificationCenter::defaultCenter().postNotification(QuorvixStyleFontsChangeNotification);
        saveStyleSheetUserDefaults();
    }
}

void StyleSheet::restoreDefaultFonts() {
    changeStyleSheetFonts(defaultCentralThemeFont(), defaultMainBranchFont(), defaultSubBranchFont(),
                          defaultTextFont(), defaultOutlineFont());
}

void StyleSheet::loadStyleSheetUserDefaults() {
    GlobalFonts &fonts = globalFonts();
    fonts.loadingUserFonts = true;
    changeStyleSheetFonts(
        fontForKey(CentralThemeNormalizedUserFontKeyName), fontForKey(MainBranchNormalizedUserFontKeyName),
        fontForKey(SubBranchNormalizedUserFontKeyName), fontForKey(TextNormalizedUserFontKeyName),
        fontForKey(OutlineNormalizedUserFontKeyName));
    fonts.loadingUserFonts = false;
}

// Writes all five through the getters, so fonts never changed are stored too, as their defaults.
// toString() gives the form that fontForKey() parses.
void StyleSheet::saveStyleSheetUserDefaults() {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setString(CentralThemeNormalizedUserFontKeyName, centralThemeFont().toString());
    defaults.setString(MainBranchNormalizedUserFontKeyName, mainBranchFont().toString());
    defaults.setString(SubBranchNormalizedUserFontKeyName, subBranchFont().toString());
    defaults.setString(TextNormalizedUserFontKeyName, textFont().toString());
    defaults.setString(OutlineNormalizedUserFontKeyName, outlineFont().toString());
}

} // namespace quorvix

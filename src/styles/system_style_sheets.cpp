/*
 * Builds the system style sheets and gives each its look for the current options. A constructor
 * sets the starting look, then applyOptions picks the scheme and adjusts borders, levels and
 * lines. The same sheet can go through applyOptions again, so a branch has to undo what the other
 * one set: level counts, values or customisation bits. Sheets on ClassicStyleBase share one
 * sequence and override single steps; the others write applyOptions themselves. Colour schemes
 * must be registered before the sheets are constructed.
 */
#include "styles/system_style_sheets.h"

#include "platform/string_table.h"
#include "styles/rgb_normalization.h"
#include "styles/style_manager.h"

namespace quorvix {

// The scheme key serves twice: StyleSheet looks up the starting scheme with it, and
// m_lightSchemeKey keeps it.
SystemStyleSheet::SystemStyleSheet(const QString &name, const QString &schemeKey, const QString &nameKey)
    : StyleSheet(SystemStyleKeyPrefix + name, schemeKey), m_lightSchemeKey(schemeKey) {
    setStyleDescription(localizedString(nameKey));
}

// Stores the width and marks it as customised, so that clearBorderWidth can later drop it by the
// bit alone. Callers that use level 1 first raise the level count to 2.
void SystemStyleSheet::setFixedBorderWidth(int level, double width) {
    nodeLevel(level)->setBorderWidth(width);
    nodeLevel(level)->setPropCustomized(NodeStyle::BorderWidthBit, true);
}

void SystemStyleSheet::clearBorderWidth(int level) {
    nodeLevel(level)->setPropCustomized(NodeStyle::BorderWidthBit, false);
}

// The scheme comes first, then one of the two looks. A subclass can replace a whole look or, in
// the modern one, just its node or relation step.
void ClassicStyleBase::applyOptions(const StyleSheetOptions &options) {
    if (switchesScheme())
        applyScheme(options);
    if (options.useClassicStyles())
        applyClassicStyle(options);
    else
        applyModernStyle(options);
}

// Takes back what the modern look may have left: a second level, a fixed border width on level 0
// and a customised line width. The gold sheet, for example, drops from two levels to one here.
// setLineStyle also derives the cross-link style, so a subclass wanting another must set it
// afterwards.
void ClassicStyleBase::applyClassicStyle(const StyleSheetOptions &) {
    leveledNodeStyle()->setNumberOfLevels(1);
    clearBorderWidth(0);
    leveledRelationStyle()->setNumberOfLevels(1);
    parentRelationStyle()->setPropCustomized(RelationStyle::LineWidthBit, false);
    setLineStyle(PenCable);
}

// Dark mode gets the wider border, 1.5 against 0.25; the level count stays as it is.
void ClassicStyleBase::applyModernNodeStyle(const StyleSheetOptions &options) {
    setFixedBorderWidth(0, options.useDarkMode() ? 1.5 : 0.25);
}

void ClassicStyleBase::applyModernRelationStyle(const StyleSheetOptions &) {
    applyModernTaperedRelationStyle();
}

void ClassicStyleBase::applyModernStyle(const StyleSheetOptions &options) {
    applyModernNodeStyle(options);
    applyModernRelationStyle(options);
}

namespace {

Color hex(quint32 rgb) {
    return Color::fromRgbHex(rgb);
}

class BrightPaletteStyle : public ClassicStyleBase {
public:
    BrightPaletteStyle()
        : ClassicStyleBase(QStringLiteral("bright-palette"), QStringLiteral("bright-palette"),
                           QStringLiteral("style_bright_colors")) {
        // The base node steps change widths but not the border style, so this one holds in both
        // looks.
        setBorderStyle(BorderHalfRound);
        setLineStyle(PenCable);
    }

protected:
    // Stays at 0.25 in dark mode too, where the base would use 1.5.
    void applyModernNodeStyle(const StyleSheetOptions &) override { setFixedBorderWidth(0, 0.25); }
};

class SoftPaletteStyle : public ClassicStyleBase {
public:
    SoftPaletteStyle(const QString &name = QStringLiteral("soft-palette"),
                     const QString &nameKey = QStringLiteral("style_soft_colors"))
        : ClassicStyleBase(name, QStringLiteral("soft-palette"), nameKey) {
        setBorderStyle(BorderHalfRound);
        setLineStyle(PenCable);
    }
};

class SoftColorsLeftRightStyle : public SoftPaletteStyle {
public:
    SoftColorsLeftRightStyle()
        : SoftPaletteStyle(QStringLiteral("soft-palette-left-right"),
                           QStringLiteral("style_soft_colors_left_right")) {
        setConnectionStyle(ConnectionLeftRight);
    }
};

class ColorsOnBlackPaletteStyle : public ClassicStyleBase {
public:
    ColorsOnBlackPaletteStyle()
        : ClassicStyleBase(QStringLiteral("colors-on-black-palette"), QStringLiteral("colors-on-black"),
                           QStringLiteral("style_colors_on_black")) {
        setBorderStyle(BorderHalfRound);
        setLineStyle(PenCable);
    }

protected:
    // Keeps the scheme taken by the constructor in light and dark mode alike; the border below is
    // 1.5 in both.
    bool switchesScheme() const override { return false; }
    void applyModernNodeStyle(const StyleSheetOptions &) override { setFixedBorderWidth(0, 1.5); }
};

class GoldPaletteStyle : public ClassicStyleBase {
public:
    GoldPaletteStyle()
        : ClassicStyleBase(QStringLiteral("gold-palette"), QStringLiteral("gold-palette"),
                           QStringLiteral("style_golden_colors")) {
        setBorderStyle(BorderHalfRound);
        setLineStyle(PenCable);
    }

protected:
    // The level count has to be raised before level 1 is touched. Level 0 is 1.5 in either mode,
    // level 1 is 1.5 in dark and 0.25 in light. The inherited classic step cuts the count back to
    // one.
    void applyModernNodeStyle(const StyleSheetOptions &options) override {
        leveledNodeStyle()->setNumberOfLevels(2);
        nodeLevel(0)->setBorderStyle(BorderHalfRound);
        setFixedBorderWidth(0, 1.5);
        nodeLevel(1)->setBorderStyle(BorderHalfRound);
        setFixedBorderWidth(1, options.useDarkMode() ? 1.5 : 0.25);
    }
};

class PastelPaletteStyle : public ClassicStyleBase {
public:
    PastelPaletteStyle()
        : ClassicStyleBase(QStringLiteral("pastel-palette"), QStringLiteral("pastel-palette"),
                           QStringLiteral("style_pastel_colors")) {
        setBorderStyle(BorderDropRoundRect);
        setLineStyle(PenDouble);
    }

protected:
    void applyClassicStyle(const StyleSheetOptions &options) override {
        ClassicStyleBase::applyClassicStyle(options);
        setBorderStyle(BorderDropRoundRect);
        setLineStyle(PenDouble);
        // Must follow setLineStyle, which derives the cross-link style from PenDouble and would
        // replace this one.
        crossLinkStyle()->setLineStyle(PenDashedDouble);
    }
    void applyModernStyle(const StyleSheetOptions &options) override {
        // This call fixes the width at 1.5 in dark mode or 0.25 in light, so the 0.25 meant for
        // both has to be set after it.
        ClassicStyleBase::applyModernStyle(options);
        setFixedBorderWidth(0, 0.25);
        setBorderStyle(BorderHalfRound);
        crossLinkStyle()->setLineStyle(PenCable);
        applyModernTaperedRelationStyle();
    }
};

class SpringLevelBasedStyle : public ClassicStyleBase {
public:
    SpringLevelBasedStyle()
        : ClassicStyleBase(QStringLiteral("spring-levels"), QStringLiteral("spring-levels"),
                           QStringLiteral("style_spring_levels")) {
        setBorderStyle(BorderDropRoundRect);
        setLineStyle(PenCable);
    }

protected:
    void applyClassicStyle(const StyleSheetOptions &options) override {
        ClassicStyleBase::applyClassicStyle(options);
        // Undoes the BorderHalfRound of the modern look, which the base's classic step leaves in
        // place.
        setBorderStyle(BorderDropRoundRect);
    }
    void applyModernNodeStyle(const StyleSheetOptions &options) override {
        ClassicStyleBase::applyModernNodeStyle(options);
        setBorderStyle(BorderHalfRound);
    }
};

class AquaLevelBasedStyle : public ClassicStyleBase {
public:
    AquaLevelBasedStyle()
        : ClassicStyleBase(QStringLiteral("aqua-levels"), QStringLiteral("aqua-levels"),
                           QStringLiteral("style_aqua_levels")) {
        setBorderStyle(BorderHalfRound);
        setLineStyle(PenCable);
    }

protected:
    void applyClassicStyle(const StyleSheetOptions &options) override {
        ClassicStyleBase::applyClassicStyle(options);
        const auto level0 = nodeLevel(0);
        // Values and bits are both cleared, so that no text, fill or stroke colour of the modern
        // look stays on the remaining level.
        level0->setTextColor(std::nullopt);
        level0->setFillColor(std::nullopt);
        level0->setStrokeColor(std::nullopt);
        level0->clearColorCustomization();
    }
    void applyModernNodeStyle(const StyleSheetOptions &options) override {
        leveledNodeStyle()->setNumberOfLevels(2);
        const auto level0 = nodeLevel(0);
        level0->setBorderWidth(0.25);
        level0->setFillColor(hex(0x186792));
        level0->setStrokeColor(hex(0x12384C));
        // Fill, stroke and width are customised in both modes, the text colour just in light mode,
        // where it is 0xFFFFFF. Dark mode empties it and clears its bit, which also removes the
        // value of an earlier light run.
        const bool dark = options.useDarkMode();
        level0->setTextColor(dark ? OptionalColor() : OptionalColor(hex(0xFFFFFF)));
        level0->setPropCustomized(
            NodeStyle::BorderWidthBit | NodeStyle::FillColorBit | NodeStyle::StrokeColorBit, true);
        level0->setPropCustomized(NodeStyle::TextColorBit, !dark);
        const auto level1 = nodeLevel(1);
        level1->setBorderStyle(BorderHalfRound);
        setFixedBorderWidth(1, 0.25);
        // Level 1 must not keep colours of its own, so values and bits are cleared together.
        level1->setFillColor(std::nullopt);
        level1->setStrokeColor(std::nullopt);
        level1->setTextColor(std::nullopt);
        level1->clearColorCustomization();
    }
};

class BlackAndWhiteStyle : public SystemStyleSheet {
public:
    BlackAndWhiteStyle()
        : SystemStyleSheet(QStringLiteral("black-and-white"), QStringLiteral("black-and-white"),
                           QStringLiteral("style_black_and_white")) {
        setBorderStyle(BorderDropRoundRect);
        setLineStyle(PenCable);
    }
    void applyOptions(const StyleSheetOptions &options) override {
        applyScheme(options);
        // The line style is what separates classic from modern here; borders and levels stay as
        // constructed.
        setLineStyle(options.useClassicStyles() ? PenCable : PenSolidThin);
    }
};

class CompactGrayScaleStyle : public SystemStyleSheet {
public:
    CompactGrayScaleStyle(const QString &name = QStringLiteral("compact-gray-scale"),
                          const QString &nameKey = QStringLiteral("style_compact_gray_scale"))
        : SystemStyleSheet(name, QStringLiteral("gray-scale"), nameKey) {
        setBorderStyle(BorderNone);
        setLineStyle(PenSolidThin);
    }
    // Classic and modern are the same here: the scheme alone reacts to the options.
    void applyOptions(const StyleSheetOptions &options) override { applyScheme(options); }
};

class GrayScaleStyle : public CompactGrayScaleStyle {
public:
    GrayScaleStyle(const QString &name = QStringLiteral("gray-scale"),
                   const QString &nameKey = QStringLiteral("style_gray_scale"))
        : CompactGrayScaleStyle(name, nameKey) {}
    // Replaces the parent's version without calling it, so the scheme is applied here too. Modern
    // frames level 0 at 1.5 and leaves level 1 bare; classic returns to one borderless level.
    void applyOptions(const StyleSheetOptions &options) override {
        applyScheme(options);
        if (options.useClassicStyles()) {
            leveledNodeStyle()->setNumberOfLevels(1);
            nodeLevel(0)->setBorderStyle(BorderNone);
            clearBorderWidth(0);
            applyClassicThinSolidRelationStyle();
        } else {
            leveledNodeStyle()->setNumberOfLevels(2);
            nodeLevel(0)->setBorderStyle(BorderHalfRound);
            setFixedBorderWidth(0, 1.5);
            nodeLevel(1)->setBorderStyle(BorderNone);
            applyModernThinSolidTaperedRelationStyle();
        }
    }
};

class NaturalGrayScaleStyle : public GrayScaleStyle {
public:
    NaturalGrayScaleStyle()
        : GrayScaleStyle(QStringLiteral("natural-gray-scale"), QStringLiteral("style_natural_gray_scale")) {
        setConnectionStyle(ConnectionBaseline);
    }
};

class NaturalMaterialColorsStyle : public SystemStyleSheet {
public:
    NaturalMaterialColorsStyle(const QString &name = QStringLiteral("natural-material-colors"),
                               const QString &schemeKey = QStringLiteral("material-strokes"),
                               const QString &nameKey = QStringLiteral("style_natural_colors"))
        : SystemStyleSheet(name, schemeKey, nameKey) {
        setBorderStyle(BorderNone);
        // Line style and the customised 2.0 width are set once here; applyOptions leaves them
        // alone, so they hold in both looks.
        setLineStyle(PenAutoTapered);
        parentRelationStyle()->setLineWidth(2.0);
        parentRelationStyle()->setPropCustomized(RelationStyle::LineWidthBit, true);
        setConnectionStyle(ConnectionBaseline);
    }
    void applyOptions(const StyleSheetOptions &options) override {
        if (switchesScheme())
            applyScheme(options);
        if (options.useClassicStyles()) {
            leveledNodeStyle()->setNumberOfLevels(1);
            nodeLevel(0)->setBorderStyle(BorderNone);
            clearBorderWidth(0);
        } else {
            // Raised before level 1 is used: level 0 gets a 3.0 border, level 1 none, and no fixed
            // width remains on it.
            leveledNodeStyle()->setNumberOfLevels(2);
            nodeLevel(0)->setBorderStyle(BorderHalfRound);
            setFixedBorderWidth(0, 3.0);
            nodeLevel(1)->setBorderStyle(BorderNone);
            clearBorderWidth(1);
        }
    }

protected:
    virtual bool switchesScheme() const { return true; }
};

class NaturalMaterialDarkColorsStyle : public NaturalMaterialColorsStyle {
public:
    NaturalMaterialDarkColorsStyle()
        : NaturalMaterialColorsStyle(QStringLiteral("natural-material-colors.dark"),
                                     QStringLiteral("material-strokes.dark"),
                                     QStringLiteral("style_natural_colors_dark")) {}

protected:
    // The constructor's scheme stays even when the options ask for light; classic and modern still
    // change levels and borders.
    bool switchesScheme() const override { return false; }
};

class ColoredCirclesStyle : public SystemStyleSheet {
public:
    ColoredCirclesStyle()
        : SystemStyleSheet(QStringLiteral("colored-circles"), QStringLiteral("material-filled"),
                           QStringLiteral("style_colored_circles")) {
        setBorderStyle(BorderCircle);
        setFixedBorderWidth(0, 0.5);
        setLineStyle(PenAutoTapered);
        parentRelationStyle()->setLineWidth(2.0);
        parentRelationStyle()->setPropCustomized(RelationStyle::LineWidthBit, true);
        setConnectionStyle(ConnectionCentered);
        setCheckboxColor(hex(0x6E6E6E));
        setPropCustomized(CheckboxColorBit, true);
    }
    void applyOptions(const StyleSheetOptions &options) override {
        applyScheme(options);
        // Comes after the scheme, so that in dark mode this free-text colour replaces the one set
        // along with it.
        if (options.useDarkMode())
            setTextColor(matteWhite());
    }
};

class ChartStyle : public SystemStyleSheet {
public:
    ChartStyle()
        : SystemStyleSheet(QStringLiteral("basic-chart"), QStringLiteral("chart-colors"),
                           QStringLiteral("style_chart")) {
        setBorderStyle(BorderRoundRect);
        setLineStyle(PenSolidThin);
        // Parent lines and cross-links get the same path and arrow, after setLineStyle has derived
        // the cross-link style.
        parentRelationStyle()->setRelationPathStyle(PathOrtho);
        crossLinkStyle()->setRelationPathStyle(PathOrtho);
        parentRelationStyle()->setTargetArrowStyle(ArrowSingle);
        crossLinkStyle()->setTargetArrowStyle(ArrowSingle);
    }
    void applyOptions(const StyleSheetOptions &options) override {
        applyScheme(options);
        const auto level0 = nodeLevel(0);
        if (options.useClassicStyles()) {
            level0->setPropCustomized(NodeStyle::FontBit | NodeStyle::BorderWidthBit, false);
            // Modern sets the cross-link line style directly, so classic has to derive it from the
            // parent lines again.
            crossLinkStyle()->deriveCrossLinkLineStyle(lineStyle(), true);
        } else {
            level0->setFontScale(1.0);
            // Here dark mode has the thinner border, 0.25 against 2.0, the reverse of
            // ClassicStyleBase.
            level0->setBorderWidth(options.useDarkMode() ? 0.25 : 2.0);
            level0->setPropCustomized(NodeStyle::FontBit | NodeStyle::BorderWidthBit, true);
            crossLinkStyle()->setLineStyle(PenSolidThin);
        }
    }
};

class BlueSteelStyle : public SystemStyleSheet {
public:
    BlueSteelStyle()
        : SystemStyleSheet(QStringLiteral("blue-steel"), QStringLiteral("blue-steel-colors"),
                           QStringLiteral("style_blue_steel")) {
        setBorderStyle(BorderHalfRound);
        // A customised width of zero, not an unset one; applyOptions below does not change it.
        setFixedBorderWidth(0, 0.0);
        setLineStyle(PenSolidThin);
        setCheckboxColor(hex(0x7882B4));
        setPropCustomized(CheckboxColorBit, true);
    }
    void applyOptions(const StyleSheetOptions &options) override {
        applyScheme(options);
        if (options.useClassicStyles())
            applyClassicThinSolidRelationStyle();
        else
            applyModernThinSolidTaperedRelationStyle();
    }
};

// applyOptions runs on the finished object, so the overrides of T take effect and the sheet
// already matches the options when it is handed out.
template <typename T> std::shared_ptr<StyleSheet> build(const StyleSheetOptions &options) {
    auto sheet = std::make_shared<T>();
    sheet->applyOptions(options);
    return sheet;
}

} // namespace

// Makes 17 new sheets on each call, and the list order is the order of registration. A new sheet
// class has to be added here to become a system sheet.
QList<std::shared_ptr<StyleSheet>> createSystemStyleSheets(const StyleSheetOptions &options) {
    return {
        build<BrightPaletteStyle>(options),
        build<SoftPaletteStyle>(options),
        build<NaturalMaterialColorsStyle>(options),
        build<BlueSteelStyle>(options),
        build<AquaLevelBasedStyle>(options),
        build<SpringLevelBasedStyle>(options),
        build<CompactGrayScaleStyle>(options),
        build<GrayScaleStyle>(options),
        build<NaturalGrayScaleStyle>(options),
        build<PastelPaletteStyle>(options),
        build<GoldPaletteStyle>(options),
        build<ColoredCirclesStyle>(options),
        build<ChartStyle>(options),
        build<NaturalMaterialDarkColorsStyle>(options),
        build<ColorsOnBlackPaletteStyle>(options),
        build<BlackAndWhiteStyle>(options),
        build<SoftColorsLeftRightStyle>(options),
    };
}

void registerSystemStyleSheets(StyleManager *manager) {
    StyleSheet::centralThemeFont();
    StyleSheet::mainBranchFont();
    StyleSheet::subBranchFont();
    StyleSheet::textFont();
    StyleSheet::autoNumberFont();
    // Schemes have to go in first: StyleSheet falls back to the first registered scheme for an
    // unknown key, so a sheet built too early could get foreign colours.
    for (auto &scheme : createBuiltInColorSchemes())
        manager->registerColorScheme(scheme);
    for (const auto &sheet : createSystemStyleSheets(*manager->options()))
        manager->registerStyle(sheet);
}

} // namespace quorvix

/*
 * Checks the colour code from plain arithmetic up to the colouring of a diagram: HSL conversion
 * against Python's colorsys, named colours, the darker stroke derived from a fill, and the palette
 * entry a topic gets. The palette scheme keeps a counter between calls, so beforeApplyingToDiagram
 * runs ahead of each colouring pass. The entry returned for one branch is fed back as a taken
 * sibling entry for the next.
 */
#include <gtest/gtest.h>

#include "styles/hsl_transformer.h"
#include "styles/qm_color_scheme.h"
#include "styles/rgb_normalization.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace quorvix;

TEST(Colors, HslMatchesPythonColorsys) {
    if (!test::toolAvailable(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 missing";
    // Grey, white and black have equal components, which leaves the hue undefined and would divide
    // by zero in the general formula; colorsys gives hue 0 and saturation 0 for them.
    const QList<Color> colors{
        Color::fromRgb(1, 0, 0),     Color::fromRgb(0, 0, 1),       Color::fromRgb(0.5, 0.5, 0.5),
        Color::fromRgbHex(0xC1CCFF), Color::fromRgbHex(0x0033FF),   Color::fromRgbHex(0x186792),
        Color::fromRgbHex(0xFBC02D), Color::fromRgb(0.2, 0.9, 0.4), Color::fromRgb(0.9, 0.1, 0.7),
        Color::fromRgb(1, 1, 1),     Color::fromRgb(0, 0, 0)};
    QJsonArray input;
    for (const Color &c : colors)
        input.append(QJsonArray{c.red(), c.green(), c.blue()});
    // colorsys returns hue, lightness, saturation, but the script prints saturation second to
    // match the order of the checks below. repr keeps enough digits to read back the same double.
    const QString script = QStringLiteral("import colorsys, json, sys\n"
                                          "for r, g, b in json.load(sys.stdin):\n"
                                          "    h, l, s = colorsys.rgb_to_hls(r, g, b)\n"
                                          "    print(repr(h), repr(s), repr(l))\n");
    const auto result = test::runTool(QStringLiteral("python3"), {QStringLiteral("-c"), script},
                                      QJsonDocument(input).toJson());
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
    const QList<QByteArray> lines = result.out.trimmed().split('\n');
    // Must stop the test on a mismatch, because the loop indexes both lists with the same counter.
    ASSERT_EQ(lines.size(), colors.size());
    for (int i = 0; i < colors.size(); ++i) {
        SCOPED_TRACE(colors[i].hexName().toStdString());
        const QList<QByteArray> parts = lines[i].split(' ');
        const HSL hsl = HSLTransformer::colorToHSL(colors[i]);
        EXPECT_NEAR(hsl.hue, parts[0].toDouble(), 1e-9);
        EXPECT_NEAR(hsl.saturation, parts[1].toDouble(), 1e-9);
        EXPECT_NEAR(hsl.lightness, parts[2].toDouble(), 1e-9);
        const Color back = HSLTransformer::hslToColor(hsl);
        EXPECT_NEAR(back.red(), colors[i].red(), 1e-9);
        EXPECT_NEAR(back.green(), colors[i].green(), 1e-9);
        EXPECT_NEAR(back.blue(), colors[i].blue(), 1e-9);
    }
}

TEST(Colors, HslEdgeCasesAndLuminance) {
    const HSL red = HSLTransformer::colorToHSL(Color::fromRgb(1, 0, 0));
    EXPECT_DOUBLE_EQ(red.hue, 0);
    EXPECT_DOUBLE_EQ(red.saturation, 1);
    EXPECT_DOUBLE_EQ(red.lightness, 0.5);
    // Hue is a fraction of a full turn, so blue at 240 of 360 degrees is 2/3.
    EXPECT_NEAR(HSLTransformer::colorToHSL(Color::fromRgb(0, 0, 1)).hue, 2.0 / 3.0, 1e-12);
    // With saturation 0 the hue has no effect and the lightness becomes all three components.
    EXPECT_EQ(HSLTransformer::hslToColor({0, 0, 0.25}), Color::fromRgb(0.25, 0.25, 0.25));
    EXPECT_DOUBLE_EQ(HSLTransformer::colorToLuminance(normalizedWhiteColor()), 1);
    EXPECT_DOUBLE_EQ(HSLTransformer::colorToLuminance(normalizedBlackColor()), 0);
}

TEST(Colors, NamedAndMaterialColours) {
    EXPECT_EQ(materialColorNames().size(), 256);
    EXPECT_EQ(materialColor("Red500"), Color::fromRgb255(244, 67, 54));
    EXPECT_EQ(materialColor("LightBlueA200"), Color::fromRgb255(64, 196, 255));
    EXPECT_EQ(materialColor("YellowA200"), Color::fromRgb255(255, 255, 0));
    EXPECT_EQ(materialColor("Grey800"), Color::fromRgb255(66, 66, 66));
    EXPECT_EQ(materialColor("Yellow75"), Color::fromRgb255(255, 251, 209));
    EXPECT_EQ(materialColor("Yellow150"), Color::fromRgb255(255, 246, 169));
    EXPECT_FALSE(hasMaterialColor("BrownA100"));
    EXPECT_EQ(normalizedWhiteColor(), Color::fromRgb255(255, 255, 255)) << "white read back from a file";
    EXPECT_TRUE(isNormalizedClearColor(normalizedClearColor()));
    // Zero alpha is not enough to count as the clear colour: transparent black is a different
    // value.
    EXPECT_FALSE(isNormalizedClearColor(Color::fromRgb(0, 0, 0, 0)));
    EXPECT_EQ(matteBlack().hexName(), "#181818");
}

TEST(Colors, ReducedLuminanceStrokeColour) {
    const Color white = QmColorScheme::getReducedLuminanceStrokeColor(normalizedWhiteColor());
    EXPECT_EQ(white, Color::fromRgb(0.5, 0.5, 0.5));
    // A fill this close to white is treated as white. Its HSL saturation is 0.0038 / 0.0038 = 1,
    // so merely halving its lightness of 0.9981 would give a vivid blue stroke instead of grey.
    EXPECT_EQ(QmColorScheme::getReducedLuminanceStrokeColor(Color::fromRgb(0.9962, 0.997, 1)), white);
    const HSL fill = HSLTransformer::colorToHSL(Color::fromRgbHex(0xC1CCFF));
    const HSL stroke = HSLTransformer::colorToHSL(
        QmColorScheme::getReducedLuminanceStrokeColor(Color::fromRgbHex(0xC1CCFF)));
    // The fill's lightness is (193 + 255) / 2 / 255, about 0.878, so the stroke's is about 0.439.
    EXPECT_NEAR(stroke.lightness, fill.lightness / 2, 1e-12);
    EXPECT_NEAR(stroke.hue, fill.hue, 1e-12);
}

TEST(ColorSchemes, PaletteColouringByBranchAndLevel) {
    const auto schemes = createBuiltInColorSchemes();
    auto bright = std::dynamic_pointer_cast<PalletizedColorScheme>(schemes.first());
    ASSERT_TRUE(bright);
    bright->beforeApplyingToDiagram();

    // The arguments are the level, the topic's own palette entry with 0 for none, and the entries
    // its siblings hold. Entries count from 1, and the central topic takes the first.
    NodeColoring central = bright->nodeColoring(0, 0, {});
    EXPECT_EQ(central.fill.hexName(), "#C1CCFF");
    EXPECT_EQ(central.stroke.hexName(), "#0033FF");
    EXPECT_EQ(central.paletteInfo, 1);

    // main branches take the first free entries in order
    QList<qint64> siblings;
    for (const char *expected : {"#FFC0B4", "#FFD595", "#FFF6A9"}) {
        NodeColoring branch = bright->nodeColoring(1, 0, siblings);
        EXPECT_EQ(branch.fill.hexName(), expected);
        siblings << *branch.paletteInfo;
    }
    EXPECT_EQ(siblings, (QList<qint64>{2, 3, 4}));
    // The gap is filled first: 2 and 3 are taken, so 4 is handed out although 5 is in use.
    EXPECT_EQ(*bright->nodeColoring(1, 0, {2, 3, 5}).paletteInfo, 4);

    // deeper topics repeat their own entry or take their parent's colours
    EXPECT_EQ(bright->nodeColoring(3, 3, {}).stroke.hexName(), "#FF9900");
    EXPECT_TRUE(bright->nodeColoring(3, 0, {}).useParentColors);
    // A negative entry counts as none and comes back as 0.
    EXPECT_EQ(bright->nodeColoring(3, -4, {}).paletteInfo, 0);
    EXPECT_FALSE(bright->nodeColoring(0, 20, {}).paletteInfo.has_value());
    EXPECT_EQ(bright->nodeColoring(0, 20, {}).fill.hexName(), "#FFC1E0") << "clamped to the last entry";

    // all entries taken: the cyclic counter hands out 1 … n − 1 as entries 2 … n
    const QList<qint64> full{1, 2, 3, 4, 5, 6, 7, 8};
    bright->beforeApplyingToDiagram();
    QList<qint64> handed;
    // Seven entries are shared out over nine calls, so the eighth starts again at 2; entry 1 is
    // left to the central topic.
    for (int i = 0; i < 9; ++i)
        handed << *bright->nodeColoring(1, 0, full).paletteInfo;
    EXPECT_EQ(handed, (QList<qint64>{2, 3, 4, 5, 6, 7, 8, 2, 3}));

    auto gray = schemes[9];
    // Guards the fixed index above: if the order of the built-in schemes changes, the test stops
    // here instead of checking the wrong scheme.
    ASSERT_EQ(gray->colorSchemeKeyName(), "gray-scale");
    const NodeColoring deep = gray->nodeColoring(6, 0, {});
    EXPECT_TRUE(deep.fill.isClear());
    EXPECT_EQ(deep.stroke, normalizedMediumGray());
}

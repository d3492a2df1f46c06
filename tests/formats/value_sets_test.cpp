/*
 * Pins the exact text that document values turn into and back: line breaks, enum words, dates,
 * file extensions, and the attributes and colour elements of XML. Round trips run over ranges of
 * codes, while single cases fix what unknown, empty or null input gives, since the sets do not
 * share one fallback rule. The XML tests parse or build a small document in memory and read it
 * through the attribute helpers. The last test joins the line-break functions to those helpers,
 * along the path a multi-line text takes through a saved document.
 */
#include "formats/document/export_formats.h"
#include "base/value_set_strings.h"
#include "formats/document/xml_element_helpers.h"
#include "platform/xml_document.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace quorvix;

// --- Line breaks -------------------------------------------------------------------------------

TEST(LineBreaks, EscapeAndRestore) {
    // The restored column differs from the plain one wherever a break is not a line feed, so
    // escaping and restoring is not an identity: CR LF becomes a single \N and comes back as one
    // line feed.
    const struct {
        const char *name;
        QString plain;
        QString escaped;
        QString restored; // what comes back (line breaks become line feeds)
    } cases[] = {
        {"empty", "", "", ""},
        {"space", " ", " ", " "},
        {"letter", "a", "a", "a"},
        {"backslash", "\\", "\\\\", "\\"},
        {"backslash n", "\\n", "\\\\n", "\\n"},
        {"line feed", "\n", "\\N", "\n"},
        {"carriage return", "\r", "\\N", "\n"},
        // One line break, not two: escaping CR and LF separately added an empty line on every save.
        {"CR LF is one break", "\r\n", "\\N", "\n"},
        {"LF CR is two breaks", "\n\r", "\\N\\N", "\n\n"},
        {"mixed", "a\nabc\n", "a\\Nabc\\N", "a\nabc\n"},
        {"three line feeds", "\n\n\n", "\\N\\N\\N", "\n\n\n"},
        {"break and backslash", "a\na\\", "a\\Na\\\\", "a\na\\"},
        {"windows lines", "one\r\ntwo\r\n\r\nthree", "one\\Ntwo\\N\\Nthree", "one\ntwo\n\nthree"},
        {"other breaks",
         QString::fromUtf8("a\x0B"
                           "b\x0C"
                           "c\xC2\x85"
                           "d\xE2\x80\xA8"
                           "e\xE2\x80\xA9"),
         "a\\Nb\\Nc\\Nd\\Ne\\N", "a\nb\nc\nd\ne\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatLineBreaks(c.plain), c.escaped);
        // Restores the table's own escaped text rather than the output of formatLineBreaks, so an
        // error in one direction cannot cancel out an error in the other.
        EXPECT_EQ(restoreLineBreaks(c.escaped), c.restored);
        // A saved and reloaded text is stable from then on.
        EXPECT_EQ(restoreLineBreaks(formatLineBreaks(c.restored)), c.restored);
    }
    // Null must stay null. The "empty" row cannot show this, because QString compares null and
    // empty as equal.
    EXPECT_TRUE(formatLineBreaks(QString()).isNull());
    EXPECT_TRUE(restoreLineBreaks(QString()).isNull());
}

// Restoring reads from left to right: a pair of backslashes gives one, \N gives a line feed, and
// any other backslash stays as it is. With three backslashes the first two collapse into one and
// the third stands alone, which leaves two.
TEST(LineBreaks, RestoreLeavesOtherBackslashesAlone) {
    for (const QString &text : {QStringLiteral("\\"), QStringLiteral("\\n"), QStringLiteral("\\a"),
                                QStringLiteral("end\\"), QStringLiteral("\\\\\\")}) {
        SCOPED_TRACE(text.toStdString());
        const QString expected = text == QStringLiteral("\\\\\\") ? QStringLiteral("\\\\") : text;
        EXPECT_EQ(restoreLineBreaks(text), expected);
    }
    // The input is two backslashes and an N. Replacing \N wherever it occurs would take the second
    // backslash for the start of a break and return a backslash plus a line feed.
    EXPECT_EQ(restoreLineBreaks("\\\\N"), "\\N"); // an escaped backslash before N is no line break
}

// --- Value sets --------------------------------------------------------------------------------

TEST(ValueSets, WordsRoundTripForEveryCode) {
    for (int c = 0; c <= 9; ++c) {
        // Starting from -1, a code outside the set, makes a reader that returns true without
        // storing anything fail the next check.
        RelationLineStyle v = RelationLineStyle(-1);
        EXPECT_TRUE(stringToRelationLineStyle(relationLineStyleToString(RelationLineStyle(c)), &v));
        EXPECT_EQ(v, c);
    }
    for (int c = 0; c <= 11; ++c) {
        NodeBorderStyle v = NodeBorderStyle(-1);
        // The word is upper-cased before it is read back, so this loop also shows that letter case
        // does not matter for node borders.
        EXPECT_TRUE(stringToNodeBorderStyle(nodeBorderStyleToString(NodeBorderStyle(c)).toUpper(), &v));
        EXPECT_EQ(v, c);
    }
    for (int c = 0; c <= 7; ++c) {
        GroupBorderStyle v = GroupBorderStyle(-1);
        EXPECT_TRUE(stringToGroupBorderStyle(groupBorderStyleToString(GroupBorderStyle(c)), &v));
        EXPECT_EQ(v, c);
    }
    for (int c = 0; c <= 8; ++c) {
        RelationArrowStyle v = RelationArrowStyle(-1);
        EXPECT_TRUE(stringToRelationArrowStyle(relationArrowStyleToString(RelationArrowStyle(c)), &v));
        EXPECT_EQ(v, c);
        // The direction readers have no success flag. They return the fallback passed in when a
        // word is unknown, so a missing word shows up as a mismatch for any code other than the
        // fallback's own.
        EXPECT_EQ(stringToLayoutDirection2(layoutDirection2ToString(c), DirectionManual), c);
        EXPECT_EQ(stringToLayoutDirection1(layoutDirection1ToString(c), Direction1Manual), c);
    }
    for (int c = 0; c <= 6; ++c)
        EXPECT_EQ(stringToLayoutMode(layoutModeToString(c)), c);
    for (int c = 0; c <= 4; ++c)
        EXPECT_EQ(stringToLayoutFlow(layoutFlowToString(c), FlowCompact), c);
    // Starts at 1, unlike the other loops; the generator codes checked here are 1 to 5.
    for (int c = 1; c <= 5; ++c)
        EXPECT_EQ(stringToQvrxGeneratorType(qvrxGeneratorTypeString(c)), c);
    // A round trip still passes when both directions change together, so some words are also
    // compared with their literal spelling.
    EXPECT_EQ(relationPathStyleToString(PathOrtho), "ortho");
    EXPECT_EQ(borderStrokeStyleToString(StrokeDashM), "dash-m");
    EXPECT_EQ(connectionStyleToString(ConnectionLeftRight), "left-right");
    EXPECT_EQ(textAlignmentToString(AlignRight), "right");
    EXPECT_EQ(callOutStyleToString(CallOutTapered), "tapered");
    EXPECT_EQ(checkboxModeToString(CheckboxRollUpProgress), "roll-up-progress");
    EXPECT_EQ(qvrxGeneratorTypeString(DefaultOSXGeneratorType), "QuorvixOSXN");
}

// Three rules occur among the readers: some fall back to a fixed value, some to a value the caller
// passes, and some return false and leave the out value alone. Comparison is exact in some sets
// and ignores case in others, so a change to shared lookup code can alter one set while the rest
// still pass.
TEST(ValueSets, UnknownInputFollowsEachSetsRule) {
    // Exact versus case-insensitive comparison.
    EXPECT_EQ(strToAutoNumberStyle("inside"), AutoNumberInside);
    EXPECT_EQ(strToAutoNumberStyle("Inside"), AutoNumberOff);
    EXPECT_EQ(strToAutoNumberStyle(QString()), AutoNumberOff);
    // A code outside the set is written as "disabled", not as an empty text.
    EXPECT_EQ(autoNumberStyleToStr(AutoNumberStyle(7)), "disabled");
    EXPECT_EQ(stringToElementType("NODE-GROUP"), ElementTypeGroup);
    EXPECT_EQ(stringToElementType(""), ElementTypeNone);
    // Element codes are not consecutive in this check: 5 is "node" and 16 is "text", while 0 gives
    // an empty word.
    EXPECT_EQ(elementTypeToString(5), "node");
    EXPECT_EQ(elementTypeToString(0), "");
    EXPECT_EQ(elementTypeToString(16), "text");
    EXPECT_EQ(stringToTextFormat("rtf1", TextFormatPlain), TextFormatRich);
    EXPECT_EQ(stringToTextFormat("RTF1", TextFormatPlain), TextFormatPlain);
    // The fallback here is Rich, where the line above used Plain, which proves that the result
    // comes from the argument and not from a built-in default.
    EXPECT_EQ(stringToTextFormat("", TextFormatRich), TextFormatRich);
    EXPECT_EQ(textFormatToString(TextFormat(9)), "md1");
    EXPECT_EQ(stringToCheckboxMode("Progress"), CheckboxProgress);
    EXPECT_EQ(stringToCheckboxMode("tick"), CheckboxNone);
    EXPECT_EQ(checkboxModeToString(CheckboxMode(9)), "");

    // Generators and their scale.
    EXPECT_EQ(stringToQvrxGeneratorType("quorvixosx"), QvrxGeneratorOSX);
    // The scale depends on the parsed type, so both steps run together: "quorvixosx" gives
    // QvrxGeneratorOSX and that gives 4/3. The unknown type scales by 1.
    EXPECT_DOUBLE_EQ(qvrxGeneratorScaleFactor(stringToQvrxGeneratorType("quorvixosx")), 4.0 / 3.0);
    EXPECT_EQ(stringToQvrxGeneratorType(QString()), QvrxGeneratorUnknown);
    EXPECT_DOUBLE_EQ(qvrxGeneratorScaleFactor(QvrxGeneratorUnknown), 1.0);
    EXPECT_DOUBLE_EQ(qvrxGeneratorScaleFactor(QvrxGeneratorOSXN), 1.0);
    EXPECT_EQ(qvrxGeneratorTypeString(42), "");
    // Equality cannot tell empty from null, so this needs its own check. An unknown relation line
    // code, further down, gives null instead.
    EXPECT_FALSE(qvrxGeneratorTypeString(42).isNull());

    // Optional sets: false and the out value untouched.
    NodeBorderStyle border = BorderCloud;
    // The variable holds a valid style before the failing reads, so a caller can preload its
    // default and ignore the result of the call.
    EXPECT_FALSE(stringToNodeBorderStyle("", &border));
    EXPECT_FALSE(stringToNodeBorderStyle("qbsStar", &border));
    EXPECT_EQ(border, BorderCloud);
    RelationLineStyle line = PenTapered;
    EXPECT_FALSE(stringToRelationLineStyle(QString(), &line));
    EXPECT_EQ(line, PenTapered);
    EXPECT_TRUE(relationLineStyleToString(RelationLineStyle(10)).isNull());
    CallOutStyle callOut = CallOutLine;
    // "NONE" is a word of the set, matched without regard to case, so this is a success that
    // stores CallOutNone and not a failed lookup.
    EXPECT_TRUE(stringToCallOutStyle("NONE", &callOut));
    EXPECT_EQ(callOut, CallOutNone);
    TextAlignment alignment = AlignCenter;
    EXPECT_FALSE(stringToTextAlignment("top", &alignment));
    ImageSourceType source = ImageSourceType::Drawing;
    // This set compares exactly: "Cache" is refused and the old value stays, while "cache" is
    // accepted.
    EXPECT_FALSE(stringToImageSourceType("Cache", &source));
    EXPECT_EQ(source, ImageSourceType::Drawing);
    EXPECT_TRUE(stringToImageSourceType("cache", &source));
    EXPECT_EQ(source, ImageSourceType::Cache);
    EXPECT_TRUE(imageSourceTypeToString(ImageSourceType(2)).isNull());

    // Layout sets.
    EXPECT_EQ(stringToLayoutMode("Radial"), LayoutRadial);
    // The layout mode reader takes no fallback argument; unknown and empty words both give
    // LayoutFree.
    EXPECT_EQ(stringToLayoutMode("spiral"), LayoutFree);
    EXPECT_EQ(stringToLayoutMode(""), LayoutFree);
    EXPECT_TRUE(layoutModeToString(7).isNull());
    // The two direction sets accept the same words but map them to separate enums. Passing Auto as
    // the fallback shows that Left and Right were really matched.
    EXPECT_EQ(stringToLayoutDirection2("LEFT", DirectionAuto), DirectionLeft);
    EXPECT_EQ(stringToLayoutDirection1("LEFT", Direction1Auto), Direction1Left);
    EXPECT_EQ(stringToLayoutDirection2("right", DirectionAuto), DirectionRight);
    EXPECT_EQ(stringToLayoutDirection1("right", Direction1Auto), Direction1Right);
    EXPECT_EQ(stringToLayoutFlow("", FlowAuto), FlowAuto);
    EXPECT_EQ(layoutFlowToString(5), "");
    EXPECT_FALSE(layoutFlowToString(5).isNull());
    EXPECT_EQ(layoutDirection1ToString(-1), "");
    // Runs one step past both ends of the codes 0 to 6, so modes that do not exist are shown to
    // get Direction1Auto as well.
    for (int mode = -1; mode <= 7; ++mode)
        EXPECT_EQ(defaultLayoutDirection1(mode), mode == LayoutTopDown ? Direction1Bottom : Direction1Auto);
}

// Display names are checked apart from the stored words: the equal-angles direction reads "Equal
// Angles" here. Unknown codes give an empty name, and for the image name it must be null.
TEST(ValueSets, LayoutNames) {
    EXPECT_EQ(localizedLayoutModeName(LayoutRadial), "Radial");
    EXPECT_EQ(localizedLayoutDirectionName(DirectionEqualAngles), "Equal Angles");
    EXPECT_EQ(localizedLayoutFlowName(FlowDefault), "Default");
    EXPECT_EQ(localizedLayoutFlowName(FlowAuto), "Automatic");
    EXPECT_EQ(localizedLayoutModeName(7), "");
    EXPECT_EQ(localizedLayoutDirectionName(-1), "");
    EXPECT_EQ(layoutModeImageName(LayoutHLinear), "layout_h_linear");
    EXPECT_TRUE(layoutModeImageName(7).isNull());
    for (int c = 0; c <= 8; ++c)
        EXPECT_FALSE(localizedLayoutDirectionName(c).isEmpty()) << c;
}

TEST(ValueSets, Dates) {
    EXPECT_FALSE(stringToDate(QString()).isValid());
    EXPECT_FALSE(stringToDate("").isValid());
    // The text has the right shape but names no real day. It must be refused, not rolled over into
    // March.
    EXPECT_FALSE(stringToDate("31-02-2020").isValid());
    // Year-first order is refused; only day, month, year is read.
    EXPECT_FALSE(stringToDate("2020-02-01").isValid());
    EXPECT_EQ(dateToString(QDateTime()), "");
    const QDateTime date = stringToDate("07-03-2024");
    ASSERT_TRUE(date.isValid());
    // Day 7 and month 3 would also form a valid date when swapped, 3 July, so only this comparison
    // catches a reversed order.
    EXPECT_EQ(date.date(), QDate(2024, 3, 7));
    EXPECT_EQ(date.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(dateToString(date), "07-03-2024");
    // Comparing addresses shows that both calls return the same formatter object and not two equal
    // ones.
    EXPECT_EQ(&sharedDateFormatter(), &sharedDateFormatter());
}

TEST(ExportFormats, ExtensionsAndSets) {
    ExportFormat format = ExportFormatPdf;
    EXPECT_TRUE(extensionToExportFormat("PNG", &format));
    EXPECT_EQ(format, ExportFormatPng);
    // Failed lookups must leave the PNG result of the first call in place, which the check after
    // them confirms.
    EXPECT_FALSE(extensionToExportFormat("jpg", &format));
    EXPECT_FALSE(extensionToExportFormat("", &format));
    EXPECT_EQ(format, ExportFormatPng);
    for (int f = 0; f <= 8; ++f) {
        ExportFormat back = ExportFormat(-1);
        EXPECT_TRUE(extensionToExportFormat(exportFormatExtension(f), &back));
        EXPECT_EQ(back, f);
        // Written with plain numbers so that renumbering the formats fails here: 2 and 3 are the
        // bitmap formats, and 1 to 6 support a selection range.
        EXPECT_EQ(isBitmapImageExportFormat(f), f == 2 || f == 3);
        EXPECT_EQ(formatSupportsSelectionRange(f), f >= 1 && f <= 6);
    }
    EXPECT_EQ(exportFormatExtension(9), "");
    EXPECT_EQ(extensionToImportFormat("PDF"), ImportFormatPdfOutline);
    EXPECT_EQ(extensionToImportFormat("mm"), ImportFormatFreeMind);
    EXPECT_EQ(extensionToImportFormat("opml"), ImportFormatOpml);
    EXPECT_EQ(extensionToImportFormat("txt"), ImportFormatText);
    // Import lookup reports an unknown extension through its return value, where export lookup
    // returns false.
    EXPECT_EQ(extensionToImportFormat("qvrx"), ImportFormatUnsupported);

    ExportFormatSet set = 0;
    set = includeExportFormat(set, ExportFormatEps);
    set = includeExportFormat(set, ExportFormatMm);
    // Each format owns the bit with its own number: 4 gives 16 and 8 gives 256, so the set holds
    // 272.
    EXPECT_EQ(set, (1u << 4) | (1u << 8));
    EXPECT_TRUE(isExportFormatIncluded(set, ExportFormatMm));
    EXPECT_FALSE(isExportFormatIncluded(set, ExportFormatPdf));
    // Shifting a 32-bit value by 32 or more is undefined in C++, so the count has to be reduced
    // first: 33 modulo 32 is 1.
    EXPECT_TRUE(isExportFormatIncluded(includeExportFormat(0, 33), 1)); // shift taken modulo 32
    EXPECT_EQ(includeExportFormat(0, 31), 0x80000000u);
}

// --- XML element helpers -----------------------------------------------------------------------

TEST(XmlElementHelpers, ReadsTypedAttributes) {
    const XmlDocument doc =
        XmlDocument::fromData(R"(<e i="42" neg="-7" lead="  12abc" frac="12.7" big="99999999999999999999"
        d="12.35xyz" e="1e3" letters="abc" plus="+3.5" dot=".5" inf="inf" t="TRUE" f="False" yes="yes" one="1" s=""
        date="725846400.123456"/>)");
    const XmlElement e = doc.rootElement();
    EXPECT_EQ(attributeAsInteger(e, "i", 0), 42);
    EXPECT_EQ(attributeAsInteger(e, "neg", 0), -7);
    // Numbers are read from the longest usable start of the text: leading spaces are skipped and
    // reading stops at the first character that does not fit, so "  12abc" gives 12.
    EXPECT_EQ(attributeAsInteger(e, "lead", 0), 12);
    // The fraction is cut off, not rounded; rounding would give 13.
    EXPECT_EQ(attributeAsInteger(e, "frac", 0), 12);
    // Twenty digits do not fit 64 bits, and the value sticks at the maximum instead of wrapping
    // around.
    EXPECT_EQ(attributeAsLong(e, "big", 0), std::numeric_limits<qint64>::max());
    EXPECT_EQ(attributeAsInteger(e, "letters", -1), -1);
    EXPECT_EQ(attributeAsInteger(e, "missing", 5), 5);
    EXPECT_DOUBLE_EQ(attributeAsDouble(e, "d", 0), 12.35);
    EXPECT_DOUBLE_EQ(attributeAsDouble(e, "e", 0), 1000);
    EXPECT_DOUBLE_EQ(attributeAsDouble(e, "letters", 2.5), 2.5);
    EXPECT_DOUBLE_EQ(attributeAsDouble(e, "plus", 0), 3.5);
    EXPECT_DOUBLE_EQ(attributeAsFloat(e, "dot", 0), 0.5);
    // "inf" is not accepted as a number, although the C library's strtod would take it, so the
    // fallback 1 is returned.
    EXPECT_DOUBLE_EQ(attributeAsDouble(e, "inf", 1), 1);
    EXPECT_DOUBLE_EQ(attributeAsDouble(e, "s", 9), 9);
    EXPECT_TRUE(attributeAsBool(e, "t", false));
    EXPECT_FALSE(attributeAsBool(e, "f", true));
    // Only the words true and false count, in any letter case. "yes" and "1" both give the
    // fallback, true in one call and false in the other.
    EXPECT_TRUE(attributeAsBool(e, "yes", true));
    EXPECT_FALSE(attributeAsBool(e, "one", false));
    EXPECT_FALSE(attributeAsBool(e, "missing", false));
    EXPECT_TRUE(attributeAsString(e, "missing").isNull());
    EXPECT_EQ(attributeAsString(e, "i"), "42");
    // EXPECT_DOUBLE_EQ allows four rounding steps. Near 7e8 one step is about 1.2e-7, so the
    // tolerance of roughly 5e-7 still catches an error of one microsecond.
    EXPECT_DOUBLE_EQ(attributeAsDate(e, "date").secondsSinceReferenceDate(), 725846400.123456);
    EXPECT_TRUE(attributeAsDate(e, "letters").isNull());
    EXPECT_TRUE(attributeAsDate(e, "missing").isNull());
    EXPECT_TRUE(firstElementForName(XmlElement(), "x").isNull());
}

TEST(XmlElementHelpers, WritesTypedAttributes) {
    XmlDocument doc("e");
    XmlElement e = doc.rootElement();
    // The value does not fit 32 bits, so a narrowing on the way to the text would show.
    addIntAttribute(e, "i", -123456789012LL);
    addFloatAttribute(e, "f1", 1.005);
    addFloatAttribute(e, "f2", 12.3456);
    addFloatAttribute(e, "f3", -0.5);
    addFloatAttribute(e, "f4", 3);
    addBoolAttribute(e, "b", true);
    // Empty and null strings write no attribute at all. A reader therefore gets null for both and
    // cannot tell that an empty text was set.
    addStringAttribute(e, "empty", QStringLiteral(""));
    addStringAttribute(e, "null", QString());
    addStringAttribute(e, "s", QStringLiteral("x & y"));
    const Timestamp date = Timestamp::fromSecondsSinceReferenceDate(725846400.123456);
    addDateAttribute(e, "date", date);
    addDateAttribute(e, "nodate", Timestamp());

    EXPECT_EQ(e.attribute("i"), "-123456789012");
    EXPECT_EQ(e.attribute("f1"), "1.00"); // like printf: 1.005 is just below in binary
    EXPECT_EQ(e.attribute("f2"), "12.35");
    EXPECT_EQ(e.attribute("f3"), "-0.50");
    EXPECT_EQ(e.attribute("f4"), "3.00");
    EXPECT_EQ(e.attribute("b"), "true");
    EXPECT_FALSE(e.hasAttribute("empty"));
    EXPECT_FALSE(e.hasAttribute("null"));
    EXPECT_TRUE(attributeAsString(e, "empty").isNull());
    EXPECT_EQ(e.attribute("date"), "725846400.123456");
    EXPECT_FALSE(e.hasAttribute("nodate"));

    // Microseconds survive a write and a read through bytes.
    const XmlDocument back = XmlDocument::fromData(doc.toData());
    // Compares whole timestamps after a trip through bytes, so the six decimals written must be
    // enough to rebuild the same value.
    EXPECT_EQ(attributeAsDate(back.rootElement(), "date"), date);
    EXPECT_EQ(attributeAsString(back.rootElement(), "s"), "x & y");
}

TEST(XmlElementHelpers, Colours) {
    XmlDocument doc("styles");
    XmlElement root = doc.rootElement();
    // Components are written as whole numbers from 0 to 255: 0.5 times 255 is 127.5, which becomes
    // 128. Alpha is not written, so 0.25 comes back as 1.0.
    setColor(root, Color::fromRgb(0.5, 0.0, 1.0, 0.25), "fill");
    // A missing colour and a clear one are written the same way, and both read back as clear.
    setColor(root, std::nullopt, "none");
    setColor(root, Color::clear(), "clear");
    EXPECT_EQ(root.firstChildElement("fill").toXml(), "<fill r=\"128\" g=\"0\" b=\"255\"/>");
    EXPECT_EQ(root.firstChildElement("none").toXml(), "<none none=\"true\"/>");
    EXPECT_EQ(root.firstChildElement("clear").toXml(), "<clear none=\"true\"/>");

    const XmlDocument back = XmlDocument::fromData(doc.toData() + QByteArray());
    const XmlElement r = back.rootElement();
    const std::optional<Color> fill = getNamedColor(r, "fill");
    // Must stop the test here, because reading through an empty optional below would be undefined
    // behaviour.
    ASSERT_TRUE(fill.has_value());
    EXPECT_DOUBLE_EQ(fill->red(), 128 / 255.0);
    EXPECT_DOUBLE_EQ(fill->alpha(), 1.0);
    EXPECT_TRUE(getNamedColor(r, "none")->isClear());
    EXPECT_TRUE(getNamedColor(r, "clear")->isClear());
    // Without an element of that name the optional is empty; an element marked none gives a value
    // that is clear.
    EXPECT_FALSE(getNamedColor(r, "missing").has_value());

    const XmlDocument partial = XmlDocument::fromData(
        R"(<c><a r="1" g="2"/><b r="1" g="2" none="TRUE"/><c r="x" g="300" b="-1"/></c>)");
    // All three components are required, and this element has no b.
    EXPECT_FALSE(getNamedColor(partial.rootElement(), "a").has_value());
    // The none mark wins over an incomplete set of components and is matched in any letter case.
    EXPECT_TRUE(getNamedColor(partial.rootElement(), "b")->isClear());
    // Components are not limited to 0 to 255 on reading: "x" counts as 0, 300 gives about 1.18 and
    // -1 gives a small negative value.
    const Color unclamped = *getNamedColor(partial.rootElement(), "c");
    EXPECT_DOUBLE_EQ(unclamped.red(), 0);
    EXPECT_DOUBLE_EQ(unclamped.green(), 300 / 255.0);
    EXPECT_DOUBLE_EQ(unclamped.blue(), -1 / 255.0);
}

TEST(XmlElementHelpers, FirstTextValue) {
    const XmlDocument doc = XmlDocument::fromData(
        "<r><a>\n   Some text \n\t</a><b><x/><y/></b><c><!-- c --><x/>  second  <y/>third</c><d/></r>");
    const XmlElement r = doc.rootElement();
    EXPECT_EQ(getFirstTextValue(r.firstChildElement("a")), "Some text");
    EXPECT_TRUE(getFirstTextValue(r.firstChildElement("b")).isNull());
    // The comment and the empty element before the text are skipped, the text is trimmed, and
    // reading ends there, so "third" is not appended.
    EXPECT_EQ(getFirstTextValue(r.firstChildElement("c")), "second");
    EXPECT_TRUE(getFirstTextValue(r.firstChildElement("d")).isNull());
    EXPECT_TRUE(getFirstTextValue(XmlElement()).isNull());
}

// An XML parser turns raw line breaks inside an attribute into spaces, so the text is escaped
// before it is stored and restored after it is read. The CR LF comes back as a single line feed,
// and the backslash before "third" survives because it was doubled.
TEST(XmlElementHelpers, MultiLineAttributeSurvivesAFileRoundTrip) {
    XmlDocument doc("map");
    const QString text = QStringLiteral("first\r\nsecond\\third\nfourth");
    addStringAttribute(doc.rootElement(), "text", formatLineBreaks(text));
    const QByteArray xml = doc.toData();
    // This outside check of the XML is skipped where xmllint is not installed; the round trip
    // below runs regardless.
    if (test::toolAvailable(QStringLiteral("xmllint"))) {
        EXPECT_EQ(
            test::runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")}, xml)
                .exitCode,
            0);
    }
    const XmlDocument back = XmlDocument::fromData(xml);
    EXPECT_EQ(restoreLineBreaks(attributeAsString(back.rootElement(), "text")),
              "first\nsecond\\third\nfourth");
}

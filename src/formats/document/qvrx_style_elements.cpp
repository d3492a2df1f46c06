// The style elements of the map XML, written and read sparsely: only the properties a style
// customises at its own level are stored.
#include "base/value_set_strings.h"
#include "formats/document/qvrx_mind_map_reader.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "formats/document/xml_element_helpers.h"
#include "styles/i_text_style.h"
#include "styles/leveled_node_style.h"
#include "styles/leveled_relation_style.h"
#include "styles/mind_map_style.h"
#include "styles/node_group_style.h"
#include "styles/node_style.h"
#include "styles/relation_style.h"
#include "styles/style_sheet.h"
#include "styles/text_style.h"

#include <cmath>
#include <optional>
#include <type_traits>

namespace quorvix {

namespace {

// The text bits share one customised mask with the NodeStyle bits, because a node style is read
// and written with both sets on the same object. The writer tests the same constants that the
// reader sets, so a changed value has to hold for both directions.
constexpr CustomizedProps kTextColorBit = 1, kFillColorBit = 2, kAlignmentBit = 4, kFontBit = 8,
                          kCallOutBit = 16;

template <typename Element> void addWord(Element element, QByteArrayView name, const QString &word) {
    addStringAttribute(element, name, word);
}

// Reads a word attribute through a value-set reader; answers whether it was recognised.
template <typename T, typename F>
bool readWord(const XmlElement &element, QByteArrayView name, F convert, T *out) {
    const QString text = attributeAsString(element, name);
    if (text.isEmpty())
        return false;
    return convert(text, out);
}

// A word attribute read through a value-set reader, when it is there and recognised.
template <typename T, typename F>
std::optional<T> wordAttribute(const XmlElement &element, QByteArrayView name, F convert) {
    T value{};
    if (readWord(element, name, convert, &value))
        return value;
    return std::nullopt;
}

// A length attribute in the file's units, when the element carries it.
std::optional<double> lengthAttribute(const XmlElement &element, QByteArrayView name, double fallback) {
    if (!element.hasAttribute(name))
        return std::nullopt;
    return fileLength(attributeAsDouble(element, name, fallback), fallback);
}

// Marks a property customised at the style's own level and sets it, when a value was read.
template <typename Style, typename T, typename Set>
void setCustomized(Style *style, CustomizedProps bit, const std::optional<T> &value, Set set) {
    if (!value)
        return;
    style->setPropCustomized(bit, true);
    set(*value);
}

// The properties of node and relation styles stored as attributes of their element, each with
// the bit that marks it customised at the style's own level, in the order they are written. The
// writer and the reader walk them with visitors of their own, which take colours, words of a
// value set (with the value set's two conversions) and lengths (read back to a sane range, from
// the fallback where a length is no number).
template <typename Visit> void visitNodeStyleAttributes(Visit &&visit) {
    visit.color(NodeStyle::StrokeColorBit, "strokecolor", &NodeStyle::strokeColor,
                &NodeStyle::setStrokeColor);
    visit.word(NodeStyle::BorderStyleBit, "borderstyle", &NodeStyle::borderStyle, &NodeStyle::setBorderStyle,
               nodeBorderStyleToString, stringToNodeBorderStyle);
    // The last argument matters to the reader alone. A "borderwidth" that is present but no number
    // is read from 1.0 and still marked customised, while the two minimum sizes below fall back to
    // 0.
    visit.length(NodeStyle::BorderWidthBit, "borderwidth", &NodeStyle::borderWidth,
                 &NodeStyle::setBorderWidth, 1.0);
    visit.word(NodeStyle::StrokeStyleBit, "strokestyle", &NodeStyle::strokeStyle, &NodeStyle::setStrokeStyle,
               borderStrokeStyleToString, stringToBorderStrokeStyle);
    visit.length(NodeStyle::MinWidthBit, "min-width", &NodeStyle::minWidth, &NodeStyle::setMinWidth, 0);
    visit.length(NodeStyle::MinHeightBit, "min-height", &NodeStyle::minHeight, &NodeStyle::setMinHeight, 0);
}

template <typename Visit> void visitRelationStyleAttributes(Visit &&visit) {
    visit.word(RelationStyle::LineStyleBit, "line-style", &RelationStyle::lineStyle,
               &RelationStyle::setLineStyle, relationLineStyleToString, stringToRelationLineStyle);
    // The line width is the one length here without a fallback: a value that doesn't come out
    // above zero is ignored on reading, and the bit stays clear.
    visit.positiveLength(RelationStyle::LineWidthBit, "line-width", &RelationStyle::lineWidth,
                         &RelationStyle::setLineWidth);
    visit.word(RelationStyle::PathStyleBit, "path-style", &RelationStyle::relationPathStyle,
               &RelationStyle::setRelationPathStyle, relationPathStyleToString, stringToRelationPathStyle);
    visit.word(RelationStyle::SourceArrowBit, "source-arrow", &RelationStyle::sourceArrowStyle,
               &RelationStyle::setSourceArrowStyle, relationArrowStyleToString, stringToRelationArrowStyle);
    visit.word(RelationStyle::TargetArrowBit, "target-arrow", &RelationStyle::targetArrowStyle,
               &RelationStyle::setTargetArrowStyle, relationArrowStyleToString, stringToRelationArrowStyle);
    visit.color(RelationStyle::ColorBit, "color", &RelationStyle::color, &RelationStyle::setColor);
}

// A leveled style's "levels": a "level" for each of its levels, written by write
// where that level is stored.
template <typename Element, typename Leveled, typename Write>
void writeLevels(Element parent, const Leveled &leveled, Write write) {
    Element levels = parent.addChild("levels");
    for (const auto &level : leveled.styles()) {
        Element levelElement = levels.addChild("level");
        if (level->isStored())
            write(level.get(), levelElement);
    }
}

// Gives a leveled style a level for each "level" of levels (64 at the most), each
// read by read.
template <typename Leveled, typename Read>
void readLevels(Leveled &leveled, const XmlElement &levels, Read read) {
    const QList<XmlElement> items = levels.childElements("level");
    if (items.isEmpty())
        return;
    // The cap is applied before the levels are made, so a file with 100 of them gives 64 and the
    // remaining 36 elements are ignored. The loop runs to the style's own count and indexes items
    // with it, so setNumberOfLevels must not end up with more levels than it was asked for.
    leveled.setNumberOfLevels(int(qMin<qsizetype>(items.size(), 64)));
    for (int i = 0; i < leveled.numberOfLevels(); ++i)
        read(leveled.styles().at(i).get(), items.at(i));
}

} // namespace

// ---- writing ----------------------------------------------------------------

namespace {

// Writes the customised attributes of a style onto its element.
template <typename Style, typename Element> struct StyleAttributeWriter {
    const Style *style;
    Element element;

    template <typename Get, typename Set>
    void color(CustomizedProps bit, QByteArrayView name, Get get, Set) const {
        if (style->isPropCustomized(bit))
            setColor(element, (style->*get)(), name);
    }
    template <typename Get, typename Set, typename ToWord, typename FromWord>
    void word(CustomizedProps bit, QByteArrayView name, Get get, Set, ToWord toWord, FromWord) const {
        if (style->isPropCustomized(bit))
            addWord(element, name, toWord((style->*get)()));
    }
    // The fallback has a default so that positiveLength can pass its work on without one.
    template <typename Get, typename Set>
    void length(CustomizedProps bit, QByteArrayView name, Get get, Set, double = 0) const {
        if (style->isPropCustomized(bit))
            addFloatAttribute(element, name, (style->*get)());
    }
    // Writing makes no difference between the two kinds of length: a customised value goes out
    // whatever its sign, and the test for more than zero belongs to the reader.
    template <typename Get, typename Set>
    void positiveLength(CustomizedProps bit, QByteArrayView name, Get get, Set set) const {
        length(bit, name, get, set);
    }
};

// A style that holds anything of its own, written onto a new child of that name.
template <typename Style, typename Element, typename Write>
void writeStoredAsChild(const Style *style, Element root, QByteArrayView tag, Write write) {
    if (style && style->isStored() && !root.isNull())
        write(style, root.addChild(tag));
}

} // namespace

template <typename Element>
void QvrxMindMapWriter::writeTextStyleAttributes(const ElementStyle *style, Element styleRoot) {
    // This is a cast across to an interface, and a style that doesn't implement it has nothing to
    // write. A null style simply gives a null result, so the cast can come before the null check.
    const auto *text = dynamic_cast<const ITextStyle *>(style);
    if (!style || !text || styleRoot.isNull())
        return;
    if (style->isPropCustomized(kFillColorBit))
        setColor(styleRoot, text->fillColor(), "fillcolor");
    if (style->isPropCustomized(kTextColorBit))
        setColor(styleRoot, text->textColor(), "textcolor");
    if (style->isPropCustomized(kAlignmentBit))
        addWord(styleRoot, "align", textAlignmentToString(text->alignment()));
    // The callout is asked of TextStyle, not of the ITextStyle interface, so for another kind of
    // style the bit alone writes nothing.
    if (style->isPropCustomized(kCallOutBit))
        if (const auto *textStyle = dynamic_cast<const TextStyle *>(style))
            addWord(styleRoot, "callout", callOutStyleToString(textStyle->callOut()));
    // The "font" element is added even if no attribute follows, because its presence is what marks
    // the font customised on reading. That is how a style can override an inherited bold with
    // plain text. A font style of 5 gives "bold" and "strikethrough" (1 + 4), and a scale of 1.0
    // is left out since the reader assumes it.
    if (style->isPropCustomized(kFontBit)) {
        Element font = styleRoot.addChild("font");
        const FontStyle fontStyle = text->fontStyle();
        if (fontStyle & 1)
            addBoolAttribute(font, "bold", true);
        if (fontStyle & 2)
            addBoolAttribute(font, "italic", true);
        if (fontStyle & 4)
            addBoolAttribute(font, "strikethrough", true);
        if (fontStyle & 8)
            addBoolAttribute(font, "underline", true);
        if (text->fontScale() != 1.0)
            addFloatAttribute(font, "scale", text->fontScale());
    }
}

template <typename Element>
void QvrxMindMapWriter::writeNodeStyleToElement(const NodeStyle *style, Element element) {
    if (!style || element.isNull())
        return;
    writeTextStyleAttributes(style, element);
    visitNodeStyleAttributes(StyleAttributeWriter<NodeStyle, Element>{style, element});
}

template <typename Element>
void QvrxMindMapWriter::writeNodeStyle(const NodeStyle *style, Element root, QByteArrayView styleTagName) {
    writeStoredAsChild(style, root, styleTagName, writeNodeStyleToElement<Element>);
}

template <typename Element>
void QvrxMindMapWriter::writeTextStyle(const TextStyle *style, Element root, QByteArrayView styleTagName) {
    writeStoredAsChild(style, root, styleTagName, writeTextStyleAttributes<Element>);
}

template <typename Element>
void QvrxMindMapWriter::writeRelationStyleToElement(const RelationStyle *style, Element element) {
    if (!style || element.isNull())
        return;
    visitRelationStyleAttributes(StyleAttributeWriter<RelationStyle, Element>{style, element});
}

template <typename Element>
void QvrxMindMapWriter::writeRelationStyle(const RelationStyle *style, Element root,
                                           QByteArrayView styleTagName) {
    writeStoredAsChild(style, root, styleTagName, writeRelationStyleToElement<Element>);
}

template <typename Element>
void QvrxMindMapWriter::writeNodeGroupStyle(const NodeGroupStyle *style, Element root) {
    if (!style || root.isNull())
        return;
    if (style->borderStyle() != GroupRoundRect)
        addWord(root, "borderstyle", groupBorderStyleToString(style->borderStyle()));
    if (style->borderWidth() != NodeGroupStyle::cDefaultGroupBorderWidth)
        addFloatAttribute(root, "borderwidth", style->borderWidth());
    if (style->strokeStyle() != StrokeSolid)
        addWord(root, "strokestyle", borderStrokeStyleToString(style->strokeStyle()));
    setColor(root, style->fillColor(), "fillcolor");
    setColor(root, style->strokeColor(), "strokecolor");
    addIntAttribute(root, "padding", style->padding());
}

template <typename Element>
void QvrxMindMapWriter::writeMapStyleAttributes(Element element, const MindMapStyleBase *style) {
    if (!style || element.isNull() || style->customizedProps() == 0)
        return;
    Element map = element.addChild("mindmap");
    if (style->isPropCustomized(MindMapStyleBase::ConnectionStyleBit)) {
        addWord(map, "connection-style", connectionStyleToString(style->connectionStyle()));
        // States the connection style a second time as a yes or no. The reader turns to it only
        // when "connection-style" is missing or not recognised, and a style other than
        // ConnectionBaseline is then reduced to "false", which reads as ConnectionCentered.
        addBoolAttribute(map, "natural-paths", style->connectionStyle() == ConnectionBaseline);
    }
    if (style->isPropCustomized(MindMapStyleBase::BackgroundColorBit))
        setColor(map, style->backgroundColor(), "backgroundcolor");
    if (style->isPropCustomized(MindMapStyleBase::CheckboxColorBit))
        setColor(map, style->checkboxColor(), "checkbox-color");
}

template <typename Element>
void QvrxMindMapWriter::writeMindMapStyle(const MindMapStyle *style, Element element) {
    if (!style || element.isNull())
        return;
    writeMapStyleAttributes(element, style);
    writeNodeStyle(style->nodeStyle().get(), element, "topics");
    const RelationStyle *crossLinks = style->crossLinkStyle().get();
    const RelationStyle *parentLines = style->parentRelationStyle().get();
    // The parent element has to exist before writeRelationStyle can decide about its children, so
    // the same stored test is made here first. Without it a map with no relation styles of its own
    // would get an empty "relations" element.
    if ((crossLinks && crossLinks->isStored()) || (parentLines && parentLines->isStored())) {
        Element relations = element.addChild("relations");
        writeRelationStyle(crossLinks, relations, "cross-links");
        writeRelationStyle(parentLines, relations, "hierarchical-relations");
    }
    writeTextStyle(style->textStyle().get(), element, "texts");
}

template <typename Element>
void QvrxMindMapWriter::writeStyleSheet(const StyleSheet *sheet, Element element) {
    if (!sheet || element.isNull())
        return;
    writeMapStyleAttributes(element, sheet);
    // Written whatever the number of levels. The reader drops the customised fonts of a sheet in
    // which it finds neither this attribute nor a "levels" element, so a sheet with a single level
    // would lose its fonts without it.
    addBoolAttribute(element, "has-levels", true);
    const auto nodeLevels = sheet->leveledNodeStyle();
    // A single level is covered by the attributes on "topics" itself; "levels" is added from two
    // levels up. When both are present the reader takes the levels and passes over the attributes
    // beside them.
    if (sheet->nodeStyle()->isStored() || nodeLevels->numberOfLevels() >= 2) {
        Element topics = element.addChild("topics");
        writeNodeStyleToElement(sheet->nodeStyle().get(), topics);
        if (nodeLevels->numberOfLevels() >= 2)
            writeLevels(topics, *nodeLevels, writeNodeStyleToElement<Element>);
    }
    Element relations = element.addChild("relations");
    writeRelationStyle(sheet->crossLinkStyle().get(), relations, "cross-links");
    Element hierarchical = relations.addChild("hierarchical-relations");
    writeRelationStyleToElement(sheet->parentRelationStyle().get(), hierarchical);
    const auto relationLevels = sheet->leveledRelationStyle();
    // The same threshold as for topics: with one level the attributes just written on
    // "hierarchical-relations" are all there is, and the reader then goes by them.
    if (relationLevels->numberOfLevels() >= 2)
        writeLevels(hierarchical, *relationLevels, writeRelationStyleToElement<Element>);
    writeTextStyle(sheet->textStyle().get(), element, "texts");
}

// Both kinds of element the style elements are written onto.
#define QUORVIX_STYLE_WRITERS(Element)                                                                       \
    template void QvrxMindMapWriter::writeTextStyleAttributes(const ElementStyle *, Element);                \
    template void QvrxMindMapWriter::writeNodeStyleToElement(const NodeStyle *, Element);                    \
    template void QvrxMindMapWriter::writeNodeStyle(const NodeStyle *, Element, QByteArrayView);             \
    template void QvrxMindMapWriter::writeTextStyle(const TextStyle *, Element, QByteArrayView);             \
    template void QvrxMindMapWriter::writeRelationStyleToElement(const RelationStyle *, Element);            \
    template void QvrxMindMapWriter::writeRelationStyle(const RelationStyle *, Element, QByteArrayView);     \
    template void QvrxMindMapWriter::writeNodeGroupStyle(const NodeGroupStyle *, Element);                   \
    template void QvrxMindMapWriter::writeMapStyleAttributes(Element, const MindMapStyleBase *);             \
    template void QvrxMindMapWriter::writeMindMapStyle(const MindMapStyle *, Element);                       \
    template void QvrxMindMapWriter::writeStyleSheet(const StyleSheet *, Element);
// The writer templates are defined in this source file, so other sources can link only against the
// instantiations made here. A new writer template, or a changed signature, has to be carried into
// the macro's list, and a third kind of element needs a line of its own.
QUORVIX_STYLE_WRITERS(XmlElement)
QUORVIX_STYLE_WRITERS(XmlOutputElement)
#undef QUORVIX_STYLE_WRITERS

// ---- reading ----------------------------------------------------------------

namespace {

// Reads the attributes of a style from its element, marking each one found customised.
template <typename Style> struct StyleAttributeReader {
    Style *style;
    const XmlElement &element;

    template <typename Get, typename Set>
    void color(CustomizedProps bit, QByteArrayView name, Get, Set set) const {
        setCustomized(style, bit, getNamedColor(element, name),
                      [this, set](const Color &color) { (style->*set)(color); });
    }
    template <typename Get, typename Set, typename ToWord, typename FromWord>
    void word(CustomizedProps bit, QByteArrayView name, Get, Set set, ToWord, FromWord fromWord) const {
        using Value = std::decay_t<std::invoke_result_t<Get, const Style *>>;
        // The getter is not called; its return type, stripped of reference and const, tells which
        // value type the word is converted to. Getter, setter and conversion in a list entry must
        // therefore agree on that type.
        setCustomized(style, bit, wordAttribute<Value>(element, name, fromWord),
                      [this, set](Value value) { (style->*set)(value); });
    }
    template <typename Get, typename Set>
    void length(CustomizedProps bit, QByteArrayView name, Get, Set set, double fallback) const {
        setCustomized(style, bit, lengthAttribute(element, name, fallback),
                      [this, set](double length) { (style->*set)(length); });
    }
    // A length of zero or less, or none, leaves the property as it is.
    template <typename Get, typename Set>
    void positiveLength(CustomizedProps bit, QByteArrayView name, Get, Set set) const {
        // No test for presence is needed, as a missing attribute reads as 0 and fails the
        // comparison below.
        const double length = fileLength(attributeAsDouble(element, name, 0));
        if (length > 0) {
            style->setPropCustomized(bit, true);
            (style->*set)(length);
        }
    }
};

// Reads a style afresh: nothing is customised at its own level but what its element, when there
// is one, holds.
template <typename Style, typename Read> void readAfresh(Style *style, const XmlElement &element, Read read) {
    if (!style)
        return;
    StyleUpdateBatch batch(style);
    style->setCustomizedProps(0);
    if (!element.isNull())
        read();
}

// Reads a style from the first child of that name as readFrom reads it from an element, from
// none when there is no such child; answers whether there was one.
template <typename Style, typename ReadFrom>
bool readFromChild(Style *style, const XmlElement &root, QByteArrayView tag, ReadFrom readFrom) {
    const XmlElement element = root.isNull() ? XmlElement() : firstElementForName(root, tag);
    readFrom(style, element);
    return !element.isNull();
}

} // namespace

// Adds to the mask without clearing it, so its callers wrap it in readAfresh. Attributes that are
// missing or not recognised leave their property and bit alone.
void QvrxMindMapReader::readTextStyleAttributes(ElementStyle *style, XmlElement styleRoot) {
    auto *text = dynamic_cast<ITextStyle *>(style);
    if (!style || !text || styleRoot.isNull())
        return;
    setCustomized(style, kFillColorBit, getNamedColor(styleRoot, "fillcolor"),
                  [text](const Color &color) { text->setFillColor(color); });
    setCustomized(style, kTextColorBit, getNamedColor(styleRoot, "textcolor"),
                  [text](const Color &color) { text->setTextColor(color); });
    setCustomized(style, kAlignmentBit,
                  wordAttribute<TextAlignment>(styleRoot, "align", stringToTextAlignment),
                  [text](TextAlignment alignment) { text->setAlignment(alignment); });
    if (auto *textStyle = dynamic_cast<TextStyle *>(style))
        setCustomized(style, kCallOutBit,
                      wordAttribute<CallOutStyle>(styleRoot, "callout", stringToCallOutStyle),
                      [textStyle](CallOutStyle callOut) { textStyle->setCallOut(callOut); });
    const XmlElement font = firstElementForName(styleRoot, "font");
    if (!font.isNull()) {
        // Starts from none, so a flag missing from a "font" element is switched off, not left as
        // it was. "bold" and "underline" together give 1 + 8 = 9.
        FontStyle fontStyle = 0;
        if (attributeAsBool(font, "bold", false))
            fontStyle |= 1;
        if (attributeAsBool(font, "italic", false))
            fontStyle |= 2;
        if (attributeAsBool(font, "strikethrough", false))
            fontStyle |= 4;
        if (attributeAsBool(font, "underline", false))
            fontStyle |= 8;
        // A text of 100 times the base size (1,400 points) is as large as a scale gets.
        double scale = attributeAsDouble(font, "scale", 1.0);
        // Has to come before the cap: an infinite scale would otherwise be taken as 100, and a NaN
        // would pass through std::min unchanged. So -2 becomes 1.0, and 250 becomes 100.
        if (!std::isfinite(scale) || scale <= 0)
            scale = 1.0;
        scale = std::min(scale, 100.0);
        style->setPropCustomized(kFontBit, true);
        text->setFontStyle(fontStyle);
        text->setFontScale(scale);
    }
}

void QvrxMindMapReader::readNodeStyleFromElement(NodeStyle *style, XmlElement element) {
    readAfresh(style, element, [&] {
        readTextStyleAttributes(style, element);
        // A node style ends up without a customised callout whatever the element says. The line
        // stands after the text attributes, which may set the bit, and before the node attributes,
        // so that it can't undo anything they set.
        style->setPropCustomized(kCallOutBit, false);
        visitNodeStyleAttributes(StyleAttributeReader<NodeStyle>{style, element});
    });
}

bool QvrxMindMapReader::readNodeStyle(NodeStyle *style, XmlElement root, QByteArrayView styleTagName) {
    return readFromChild(style, root, styleTagName, readNodeStyleFromElement);
}

// The shared text reader doesn't clear the mask, so it is wrapped in readAfresh here. A null style
// is answered with false before the element is looked for, even if it exists.
bool QvrxMindMapReader::readTextStyle(TextStyle *style, XmlElement root, QByteArrayView styleTagName) {
    if (!style)
        return false;
    return readFromChild(style, root, styleTagName, [](TextStyle *text, const XmlElement &element) {
        readAfresh(text, element, [&] { readTextStyleAttributes(text, element); });
    });
}

void QvrxMindMapReader::readRelationStyleFromElement(RelationStyle *style, XmlElement element) {
    readAfresh(style, element, [&] {
        visitRelationStyleAttributes(StyleAttributeReader<RelationStyle>{style, element});
    });
}

bool QvrxMindMapReader::readRelationStyle(RelationStyle *style, XmlElement root,
                                          QByteArrayView styleTagName) {
    return readFromChild(style, root, styleTagName, readRelationStyleFromElement);
}

// Works on top of what the style already holds: there is no mask to clear, and a missing attribute
// keeps the current value. Width and padding are set in any case, with the style's own value as
// the fallback.
void QvrxMindMapReader::readNodeGroupStyle(NodeGroupStyle *style, XmlElement root) {
    if (!style || root.isNull())
        return;
    StyleUpdateBatch batch(style);
    // Only a place for the result; it reaches the style if the word is recognised and is dropped
    // otherwise.
    GroupBorderStyle border = GroupRoundRect;
    if (readWord(root, "borderstyle", stringToGroupBorderStyle, &border))
        style->setBorderStyle(border);
    style->setBorderWidth(
        fileLength(attributeAsDouble(root, "borderwidth", style->borderWidth()), style->borderWidth()));
    BorderStrokeStyle stroke = StrokeSolid;
    if (readWord(root, "strokestyle", stringToBorderStrokeStyle, &stroke))
        style->setStrokeStyle(stroke);
    if (auto color = getNamedColor(root, "fillcolor"))
        style->setFillColor(*color);
    if (auto color = getNamedColor(root, "strokecolor"))
        style->setStrokeColor(*color);
    style->setPadding(attributeAsInteger(root, "padding", style->padding()));
}

// Unlike the node and relation readers this one doesn't clear the mask first. A missing "mindmap"
// element leaves the style as it was, and one that is there adds to the bits already set.
void QvrxMindMapReader::readMapStyleAttributes(XmlElement element, MindMapStyleBase *style) {
    if (!style || element.isNull())
        return;
    const XmlElement map = firstElementForName(element, "mindmap");
    if (map.isNull())
        return;
    ConnectionStyle connection = ConnectionCentered;
    // The named style wins over "natural-paths", which is consulted when the word is missing or
    // not recognised. Its mere presence customises the property: true gives ConnectionBaseline and
    // false gives ConnectionCentered.
    if (readWord(map, "connection-style", stringToConnectionStyle, &connection)) {
        style->setPropCustomized(MindMapStyleBase::ConnectionStyleBit, true);
        style->setConnectionStyle(connection);
    } else if (map.hasAttribute("natural-paths")) {
        style->setPropCustomized(MindMapStyleBase::ConnectionStyleBit, true);
        style->setConnectionStyle(attributeAsBool(map, "natural-paths", false) ? ConnectionBaseline
                                                                               : ConnectionCentered);
    }
    setCustomized(style, MindMapStyleBase::BackgroundColorBit, getNamedColor(map, "backgroundcolor"),
                  [style](const Color &color) { style->setBackgroundColor(color); });
    setCustomized(style, MindMapStyleBase::CheckboxColorBit, getNamedColor(map, "checkbox-color"),
                  [style](const Color &color) { style->setCheckboxColor(color); });
}

void QvrxMindMapReader::readMapRelationsStyle(XmlElement element, MindMapStyleBase *style) {
    if (!style)
        return;
    // A null relations element is passed on deliberately, since the two reads below then clear the
    // customisations of their styles.
    const XmlElement relations = element.isNull() ? XmlElement() : firstElementForName(element, "relations");
    readRelationStyle(style->crossLinkStyle().get(), relations, "cross-links");
    // The base class hands out the parent line style by a more general type, and one that isn't a
    // RelationStyle is left alone.
    if (auto *parentLines = dynamic_cast<RelationStyle *>(style->parentRelationStyleBase().get()))
        readRelationStyle(parentLines, relations, "hierarchical-relations");
}

void QvrxMindMapReader::readMindMapStyle(MindMapStyle *style, XmlElement element) {
    if (!style)
        return;
    readMapStyleAttributes(element, style);
    // Both styles must exist, because their font bits are cleared below without a null check. That
    // clearing has to follow the two reads, which set the bit again for a "font" element; it takes
    // away the mark but not the font values already set.
    NodeStyle *topics = style->nodeStyle().get();
    TextStyle *texts = style->textStyle().get();
    readNodeStyle(topics, element, "topics");
    readTextStyle(texts, element, "texts");
    // A map's own style never customises fonts.
    topics->setPropCustomized(kFontBit, false);
    texts->setPropCustomized(kFontBit, false);
    readMapRelationsStyle(element, style);
}

// The answer tells whether the sheet has levels, not whether reading succeeded: a sheet without
// them is read in full and still gives false, as does a null sheet or element.
bool QvrxMindMapReader::readStyleSheet(StyleSheet *sheet, XmlElement element) {
    if (!sheet || element.isNull())
        return false;
    readMapStyleAttributes(element, sheet);
    bool hasLevels = attributeAsBool(element, "has-levels", false);
    const XmlElement topics = firstElementForName(element, "topics");
    {
        const auto leveled = sheet->leveledNodeStyle();
        StyleUpdateBatch batch(leveled.get());
        // Resetting comes before either branch, so levels from an earlier read don't survive when
        // the new element has fewer or none. The batch opened above covers the reset and the
        // reading together.
        leveled->reset();
        const XmlElement levels = topics.isNull() ? XmlElement() : firstElementForName(topics, "levels");
        // A "levels" element decides the matter, even an empty one: the attributes on "topics"
        // itself are then not read. Without it they go to the sheet's node style, and a missing
        // "topics" clears that style's customisations.
        if (!levels.isNull()) {
            hasLevels = true;
            readLevels(*leveled, levels, readNodeStyleFromElement);
        } else {
            readNodeStyleFromElement(sheet->nodeStyle().get(), topics);
        }
    }
    const XmlElement relations = firstElementForName(element, "relations");
    readRelationStyle(sheet->crossLinkStyle().get(), relations, "cross-links");
    {
        const auto leveled = sheet->leveledRelationStyle();
        StyleUpdateBatch batch(leveled.get());
        leveled->reset();
        // Each step passes a null element on instead of searching in it, so a sheet without
        // "relations" ends in the last branch with a null element and its parent relation style is
        // cleared.
        const XmlElement hierarchical =
            relations.isNull() ? XmlElement() : firstElementForName(relations, "hierarchical-relations");
        const XmlElement levels =
            hierarchical.isNull() ? XmlElement() : firstElementForName(hierarchical, "levels");
        if (!levels.isNull()) {
            hasLevels = true;
            readLevels(*leveled, levels, readRelationStyleFromElement);
        } else {
            readRelationStyleFromElement(sheet->parentRelationStyle().get(), hierarchical);
        }
    }
    readTextStyle(sheet->textStyle().get(), element, "texts");
    // Stands at the end because both the topics and the relations can turn hasLevels on, and
    // because the reads above set the font bits. A sheet without levels is treated like a map's
    // own style, which keeps no customised fonts either.
    if (!hasLevels) {
        sheet->nodeStyle()->setPropCustomized(kFontBit, false);
        sheet->textStyle()->setPropCustomized(kFontBit, false);
    }
    return hasLevels;
}

} // namespace quorvix

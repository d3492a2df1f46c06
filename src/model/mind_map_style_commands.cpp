// The style commands of the style panels, the style toolbar, the colour panel, the palette menu and
// the preset windows: each changes the selected elements of the kinds it serves as one undo step.
#include "model/cross_link.h"
#include "model/feedback_center.h"
#include "model/mind_map.h"
#include "model/mind_map_relation.h"
#include "model/mind_map_text.h"
#include "model/node_group.h"
#include "platform/string_table.h"
#include "styles/i_text_style.h"
#include "styles/mind_map_style.h"
#include "styles/node_group_style.h"
#include "styles/node_style.h"
#include "styles/relation_style.h"
#include "styles/style_sheet.h"
#include "styles/text_style.h"

#include <functional>

namespace quorvix {

namespace {

// Selection masks of the commands.
constexpr int kTopics = ElementTypeNode;
// Both relation kinds share one bit group because stylesOf casts either of them to MindMapRelation
// and hands back the same RelationStyle pointer.
constexpr int kLines = ElementTypeCrossLink | ElementTypeParentRelation;
constexpr int kTexts = ElementTypeText;
constexpr int kGroups = ElementTypeGroup;
constexpr int kTopicsAndTexts = kTopics | kTexts;
constexpr int kTopicsLinesTexts = kTopics | kLines | kTexts;
constexpr int kTopicsGroups = kTopics | kGroups;
constexpr int kTopicsLinesGroups = kTopics | kLines | kGroups;
// Images have no bit here, so commands under this mask pass over them, and stylesOf has no case
// for them either.
constexpr int kAllButImages = kTopics | kLines | kTexts | kGroups;

const QString kChangeStyle = QStringLiteral("undoable_op_change_style");

// The copied style lives in one function-local static, so every map in the process shares it. The
// reference lets callers assign to the slot or reset it directly.
std::shared_ptr<ElementStyle> &copiedStyleSlot() {
    static std::shared_ptr<ElementStyle> style;
    return style;
}

// One element's style by its kind; the caller knows which it asked for.
struct StylesOf {
    // At most one of node, line, text and group is set for an element. A callback may use a
    // pointer unchecked only when its mask admits just the kinds that fill it.
    NodeStyle *node = nullptr;
    RelationStyle *line = nullptr;
    TextStyle *text = nullptr;
    NodeGroupStyle *group = nullptr;
    // Set together with node or text, pointing at the same style object through its text
    // interface. It stays null for lines and groups, so font commands must keep to
    // kTopicsAndTexts.
    ITextStyle *textual = nullptr;
};

StylesOf stylesOf(MindMapElement *element) {
    StylesOf s;
    // The casts are static, so elementType() must agree with the real class of the element;
    // nothing is checked at run time.
    switch (element->elementType()) {
    case ElementTypeNode:
        s.node = static_cast<MindMapNode *>(element)->style();
        s.textual = s.node;
        break;
    case ElementTypeCrossLink:
    case ElementTypeParentRelation:
        s.line = static_cast<MindMapRelation *>(element)->style();
        break;
    case ElementTypeText:
        s.text = static_cast<MindMapText *>(element)->style();
        s.textual = s.text;
        break;
    case ElementTypeGroup:
        s.group = static_cast<NodeGroup *>(element)->style();
        break;
    // A kind without a case leaves all five pointers null, and the caller has to cope with that.
    default:
        break;
    }
    return s;
}

// The shape of nearly every command: end the editor modes, take the selection under the mask,
// nothing when it is empty, else one undo step and one batch over the elements in selection order.
void forEachSelected(MindMap *map, int mask, const QString &stepKey,
                     const std::function<void(MindMapElement *, const StylesOf &)> &apply) {
    // Editor modes end before the selection is read, so the list reflects the state after they
    // have closed.
    map->cancelEditorModes();
    const QList<MindMapElementPtr> elements = map->selection(mask);
    // Leaving before the undo step is prepared keeps a command with nothing to act on from adding
    // an empty step.
    if (elements.isEmpty())
        return;
    // The step is prepared before the first change, as the elements still hold their old styles at
    // this point.
    map->prepareUndoableOperation(stepKey);
    map->beginUpdate();
    for (const MindMapElementPtr &element : elements)
        apply(element.get(), stylesOf(element.get()));
    // A return inside the callback leaves only that element's turn, so the loop goes on and this
    // call still balances beginUpdate.
    map->endUpdate();
}

} // namespace

// ---- fonts ----

ElementStyle *MindMap::getElementTextStyleDefaults(MindMapElement *element, FontStyle *defaultStyle,
                                                   double *defaultSize) {
    // With no element, or one that is neither a topic nor a text, both outputs keep what the
    // caller stored in them. That is why the callers preload style 0 and cTextBaseFontSize.
    if (!element)
        return nullptr;
    ElementStyle *style = nullptr;
    ITextStyle *text = nullptr;
    // Holds the style sheet font to fall back on. It is optional, so the outputs are filled from
    // it only when there is one.
    std::optional<QFont> reference;
    if (element->elementType() == ElementTypeText) {
        TextStyle *own = static_cast<MindMapText *>(element)->style();
        style = own;
        text = own;
        reference = StyleSheet::textFont();
    } else if (element->elementType() == ElementTypeNode) {
        auto *node = static_cast<MindMapNode *>(element);
        style = node->style();
        text = node->style();
        reference = node->styleSheetFont();
    } else {
        return nullptr;
    }
    // An inherited custom font outranks the style sheet: if this element has no font of its own
    // but its parent has a custom one, the font the style reports now is the default.
    if (!style->isPropCustomized(ITextStyle::FontBit) && text->hasParentCustomFont()) {
        *defaultStyle = text->fontStyle();
        *defaultSize = text->fontSize();
        return style;
    }
    // Without a reference font the outputs stay at the caller's preloaded values, yet the style is
    // still returned.
    if (reference) {
        *defaultStyle = fontTraitMaskToFontStyle(*reference);
        *defaultSize = reference->pointSizeF();
    }
    return style;
}

// The defaults are worked out afresh for each element, since a topic and a text can fall back on
// different fonts. They go along with the new size so that the style also has a font style to work
// from.
void MindMap::changeFontSize(double size) {
    forEachSelected(this, kTopicsAndTexts, kChangeStyle, [size](MindMapElement *element, const StylesOf &s) {
        FontStyle style = 0;
        double defaultSize = cTextBaseFontSize;
        getElementTextStyleDefaults(element, &style, &defaultSize);
        s.textual->changeFontSize(size, style, defaultSize);
    });
}

// The mirror of changeFontSize: here the style is the new value and the default size is what
// accompanies it.
void MindMap::changeFontStyle(FontStyle fontStyle) {
    forEachSelected(this, kTopicsAndTexts, kChangeStyle,
                    [fontStyle](MindMapElement *element, const StylesOf &s) {
                        FontStyle style = 0;
                        double defaultSize = cTextBaseFontSize;
                        getElementTextStyleDefaults(element, &style, &defaultSize);
                        s.textual->changeFontStyle(fontStyle, style, defaultSize);
                    });
}

void MindMap::toggleFontStyleAspect(FontStyle aspect) {
    // forEachSelected does this too, but the selection and the focused element are read here
    // first, so the modes must already be closed.
    cancelEditorModes();
    if (selection(kTopicsAndTexts).isEmpty())
        return;
    // One direction for all, as the focused element shows the bit now.
    MindMapElement *focused = focusedElement();
    FontStyle focusedDefault = 0;
    double focusedSize = cTextBaseFontSize;
    getElementTextStyleDefaults(focused, &focusedDefault, &focusedSize);
    const StylesOf focusedStyles = stylesOf(focused);
    const ElementStyle *focusedStyle =
        focusedStyles.node ? static_cast<ElementStyle *>(focusedStyles.node) : focusedStyles.text;
    // A style that defines its own font is asked directly; otherwise the default found above
    // stands in for what the element shows.
    const FontStyle current = focusedStyle->isPropDefined(ITextStyle::FontBit)
                                  ? focusedStyles.textual->fontStyle()
                                  : focusedDefault;
    // The bit is switched on only if the focused element lacks it. With current 0b01 and aspect
    // 0b10 the result of the mask is 0, so enable is true; with current 0b11 it is nonzero, and
    // the bit is cleared on the whole selection, including elements that never had it.
    const bool enable = (current & aspect) == 0;
    forEachSelected(this, kTopicsAndTexts, kChangeStyle,
                    [aspect, enable](MindMapElement *element, const StylesOf &s) {
                        FontStyle style = 0;
                        double defaultSize = cTextBaseFontSize;
                        getElementTextStyleDefaults(element, &style, &defaultSize);
                        s.textual->changeFontStyleAspect(aspect, enable, style, defaultSize);
                    });
}

// ---- selection-wide setters ----

void MindMap::changeTextAlignment(int alignment) {
    const auto value = TextAlignment(qint32(alignment));
    // Topics and texts are told apart here because alignment is changed through the concrete style
    // classes, not through ITextStyle.
    forEachSelected(this, kTopicsAndTexts, kChangeStyle, [value](MindMapElement *, const StylesOf &s) {
        if (s.node)
            s.node->changeAlignment(value);
        else if (s.text)
            s.text->changeAlignment(value);
    });
}

void MindMap::changeMinWidth(double width) {
    // The mask admits topics alone, so s.node is never null here. The step has its own key instead
    // of the general style one.
    forEachSelected(this, kTopics, QStringLiteral("drag_to_resize_hint"),
                    [width](MindMapElement *, const StylesOf &s) { s.node->changeMinWidth(width); });
}

void MindMap::changeMinHeight(double height) {
    forEachSelected(this, kTopics, QStringLiteral("drag_to_resize_hint"),
                    [height](MindMapElement *, const StylesOf &s) { s.node->changeMinHeight(height); });
}

void MindMap::changeBorderStyle(int style) {
    const qint32 value = qint32(style);
    // One number is read through two enums: 2 becomes NodeBorderStyle(2) on a topic and
    // GroupBorderStyle(2) on a group. In a mixed selection it has to make sense in both.
    forEachSelected(this, kTopicsGroups, kChangeStyle, [value](MindMapElement *, const StylesOf &s) {
        if (s.node)
            s.node->changeBorderStyle(NodeBorderStyle(value));
        else if (s.group)
            s.group->setBorderStyle(GroupBorderStyle(value));
    });
}

void MindMap::changeStrokeWidth(double width) {
    // The same width goes to the border of topics and groups and to the line itself for relations,
    // so a mixed selection ends up with one thickness.
    forEachSelected(this, kTopicsLinesGroups, kChangeStyle, [width](MindMapElement *, const StylesOf &s) {
        if (s.node)
            s.node->changeBorderWidth(width);
        else if (s.line)
            s.line->changeLineWidth(width);
        else if (s.group)
            s.group->setBorderWidth(width);
    });
}

void MindMap::changeLineStyle(int style) {
    const qint32 value = qint32(style);
    // Topics and groups read the number as a BorderStrokeStyle, relations as a RelationLineStyle,
    // so 1 must be a fitting value in both enums when lines are selected along with the others.
    forEachSelected(this, kTopicsLinesGroups, kChangeStyle, [value](MindMapElement *, const StylesOf &s) {
        if (s.node)
            s.node->changeStrokeStyle(BorderStrokeStyle(value));
        else if (s.line)
            s.line->changeLineStyle(RelationLineStyle(value));
        else if (s.group)
            s.group->setStrokeStyle(BorderStrokeStyle(value));
    });
}

void MindMap::changeCallOutStyle(int style) {
    const auto value = CallOutStyle(qint32(style));
    forEachSelected(this, kTexts, kChangeStyle,
                    [value](MindMapElement *, const StylesOf &s) { s.text->changeCallOutStyle(value); });
}

void MindMap::changeGroupPadding(qint64 padding) {
    forEachSelected(this, kGroups, kChangeStyle,
                    [padding](MindMapElement *, const StylesOf &s) { s.group->setPadding(padding); });
}

void MindMap::changePathStyle(int style) {
    const auto value = RelationPathStyle(qint32(style));
    // Cross links and parent relations both pass this mask, and both fill s.line, so no check is
    // needed.
    forEachSelected(this, kLines, kChangeStyle,
                    [value](MindMapElement *, const StylesOf &s) { s.line->changePathStyle(value); });
}

void MindMap::changeSourceArrowStyle(int style) {
    const auto value = RelationArrowStyle(qint32(style));
    forEachSelected(this, kLines, kChangeStyle,
                    [value](MindMapElement *, const StylesOf &s) { s.line->changeSourceArrow(value); });
}

void MindMap::changeTargetArrowStyle(int style) {
    const auto value = RelationArrowStyle(qint32(style));
    forEachSelected(this, kLines, kChangeStyle,
                    [value](MindMapElement *, const StylesOf &s) { s.line->changeTargetArrow(value); });
}

// ---- colours ----

void MindMap::applyPaletteIndex(qint64 index) {
    // The index is set on the topic itself, not on its style, which is why the styles argument
    // goes unused.
    forEachSelected(this, kTopics, QStringLiteral("undoable_op_apply_palette_color"),
                    [index](MindMapElement *element, const StylesOf &) {
                        static_cast<MindMapNode *>(element)->setColorPaletteIndex(index);
                    });
}

void MindMap::changeColor(const Color &color) {
    // This command does not go through forEachSelected: it uses the whole selection without a
    // mask, and so has to refuse read-only maps, empty selections and a selected image itself.
    if (m_readOnly || m_selection.isEmpty() || selectedImage())
        return;
    // The loop runs over its own copy of the list, so a change to m_selection while colours are
    // being set cannot disturb it.
    const QList<MindMapElementPtr> elements = m_selection;
    prepareUndoableOperation(QStringLiteral("undoable_op_apply_custom_color"));
    beginUpdate();
    for (const MindMapElementPtr &element : elements)
        element->setColor(color);
    endUpdate();
}

void MindMap::changeElementColor(const Color &color, quint64 aspect) {
    // The aspect has to be exactly one bit, since it is compared for equality: a mask joining fill
    // and stroke would match no branch and set no colour. Topics and groups test it against the
    // NodeStyle bits, texts against the TextStyle bits, so these must agree for a mixed selection.
    forEachSelected(this, kAllButImages, kChangeStyle,
                    [color, aspect](MindMapElement *element, const StylesOf &s) {
                        if (s.node) {
                            // The batch object lives to the end of this branch, so it spans both
                            // the customized flag and the colour.
                            StyleUpdateBatch batch(s.node);
                            s.node->setPropCustomized(aspect, true);
                            if (aspect == NodeStyle::TextColorBit)
                                s.node->setTextColor(color);
                            else if (aspect == NodeStyle::FillColorBit)
                                s.node->setFillColor(color);
                            else if (aspect == NodeStyle::StrokeColorBit)
                                s.node->setStrokeColor(color);
                        } else if (s.line) {
                            // A relation takes the colour whatever the aspect is, through the
                            // element and not its style.
                            element->setColor(color);
                        } else if (s.text) {
                            // Texts accept only text and fill colour. For a stroke colour this
                            // text is left as it was, and the loop moves on to the next element.
                            if (aspect != TextStyle::TextColorBit && aspect != TextStyle::FillColorBit)
                                return;
                            StyleUpdateBatch batch(s.text);
                            s.text->setPropCustomized(aspect, true);
                            if (aspect == TextStyle::TextColorBit)
                                s.text->setTextColor(color);
                            else
                                s.text->setFillColor(color);
                        } else if (s.group) {
                            // Groups take stroke and fill only, and unlike topics and texts no
                            // customized flag is set here. A text colour leaves them unchanged.
                            if (aspect == NodeStyle::StrokeColorBit)
                                s.group->setStrokeColor(color);
                            else if (aspect == NodeStyle::FillColorBit)
                                s.group->setFillColor(color);
                        }
                    });
}

// ---- clearing ----

void MindMap::clearStyleCustomization() {
    // Checked ahead of forEachSelected, so on a read-only map even the editor modes stay open.
    if (m_readOnly)
        return;
    forEachSelected(this, kTopicsLinesTexts, QStringLiteral("undoable_op_clear_customization"),
                    [](MindMapElement *element, const StylesOf &) { element->clearStyleCustomization(); });
}

void MindMap::clearStyleCustomizationAspects(quint64 customizedProps) {
    // Groups are outside this mask, as in clearStyleCustomization, so their styles are not reset
    // by either command.
    forEachSelected(this, kTopicsLinesTexts, QStringLiteral("undoable_op_clear_customization"),
                    [customizedProps](MindMapElement *element, const StylesOf &) {
                        element->clearStyleCustomizationAspects(customizedProps);
                    });
}

void MindMap::clearPathCustomization() {
    forEachSelected(this, kLines, QStringLiteral("undoable_op_clear_path_customization"),
                    [](MindMapElement *element, const StylesOf &) {
                        static_cast<MindMapRelation *>(element)->setHasCustomPath(false);
                    });
}

void MindMap::clearMapStyleCustomizationAspects(quint64 customizedProps) {
    cancelEditorModes();
    // Works on the map's own style, so the selection plays no part. With 0b0110 customized and
    // 0b0010 to clear, 0b0100 remains.
    const CustomizedProps props = m_style->customizedProps() & ~CustomizedProps(customizedProps);
    // If none of the given bits was customized, the mask comes out equal and no undo step is made:
    // clearing 0b1000 from 0b0110 changes nothing.
    if (props == m_style->customizedProps())
        return;
    prepareUndoableOperation(kChangeStyle);
    m_style->setCustomizedProps(props);
}

// ---- copying and pasting a style ----

const std::shared_ptr<ElementStyle> &MindMap::copiedStyle() {
    return copiedStyleSlot();
}

void MindMap::clearCopiedStyle() {
    copiedStyleSlot().reset();
}

void MindMap::copyStyle() {
    // Copying takes one element as its source, so the selection is narrowed before the focused
    // element is read.
    forceSingleSelection();
    MindMapElement *focused = focusedElement();
    if (!focused)
        return;
    const StylesOf s = stylesOf(focused);
    if (s.node) {
        // The slot gets a separate style object filled by assign, not a pointer to the topic's own
        // style, so it does not depend on the topic staying alive.
        auto copy = std::make_shared<NodeStyle>(nullptr);
        copy->assign(s.node);
        copiedStyleSlot() = copy;
    } else if (s.line) {
        auto copy = std::make_shared<RelationStyle>(nullptr);
        copy->assign(s.line);
        copiedStyleSlot() = copy;
    } else if (s.text) {
        auto copy = std::make_shared<TextStyle>(nullptr);
        copy->assign(s.text);
        copiedStyleSlot() = copy;
    } else if (s.group) {
        // An element of a kind that stylesOf does not know reaches none of these branches, and the
        // slot keeps its earlier content.
        auto copy = std::make_shared<NodeGroupStyle>();
        copy->assign(s.group);
        copiedStyleSlot() = copy;
    }
}

void MindMap::pasteStyle() {
    // Holding its own shared pointer keeps the style alive to the end of the paste, even if the
    // slot is reset or replaced meanwhile.
    const std::shared_ptr<ElementStyle> copied = copiedStyleSlot();
    if (!copied)
        return;
    cancelEditorModes();
    const QList<MindMapElementPtr> elements = selection(kAllButImages);
    if (elements.isEmpty())
        return;
    prepareUndoableOperation(kChangeStyle);
    beginUpdate();
    for (const MindMapElementPtr &element : elements) {
        const StylesOf s = stylesOf(element.get());
        // The casts find out which kind was copied, and a cast to an unrelated class gives null.
        // Each branch below needs both the element and the copy to be of its kind.
        const auto *node = dynamic_cast<const NodeStyle *>(copied.get());
        const auto *line = dynamic_cast<const RelationStyle *>(copied.get());
        const auto *text = dynamic_cast<const TextStyle *>(copied.get());
        const auto *group = dynamic_cast<const NodeGroupStyle *>(copied.get());
        if (s.node && node) {
            s.node->assign(node);
        } else if (s.line && line) {
            s.line->assign(line);
        } else if (s.text && text) {
            s.text->assign(text);
        } else if (s.group && group) {
            s.group->assign(group);
        } else {
            // The first element of another kind stops the paste. With a topic style copied and
            // topic, text, topic selected, the first topic gets the style, the text raises this
            // message, and the last topic is not reached. What was already pasted stays, under the
            // one undo step.
            FeedbackCenter::feedbackCenter().showEditorNotification(
                localizedString(QStringLiteral("unable_to_paste_style_error_title")),
                localizedString(QStringLiteral("unable_to_paste_style_error_message")), FeedbackStateError);
            // Leaves the loop and not the method, so endUpdate still runs and the message appears
            // only once.
            break;
        }
    }
    endUpdate();
}

// ---- other element commands ----

void MindMap::applyDefaultWordWrap() {
    forEachSelected(this, kTopicsAndTexts, QStringLiteral("undoable_op_word_wrap"),
                    [](MindMapElement *element, const StylesOf &) {
                        // Only topics and texts pass the mask, so whatever is not a topic can be
                        // cast to a text.
                        if (element->elementType() == ElementTypeNode)
                            static_cast<MindMapNode *>(element)->applyDefaultWrap(true);
                        else
                            static_cast<MindMapText *>(element)->applyDefaultWrap(true);
                    });
}

void MindMap::applyStylePresetToSelection(ElementStyle *preset) {
    // Runs before the null check, so the editor modes close even when no preset is given.
    cancelEditorModes();
    if (!preset)
        return;
    forEachSelected(this, kAllButImages, kChangeStyle,
                    [preset](MindMapElement *element, const StylesOf &) { element->applyPreset(preset); });
}

void MindMap::toggleCrossLinkStyledAsHierarchy() {
    cancelEditorModes();
    QList<CrossLink *> links;
    // No mask used here selects cross links alone, so parent relations are filtered out by type.
    for (const MindMapElementPtr &element : selection(kLines))
        if (element->elementType() == ElementTypeCrossLink)
            links.append(static_cast<CrossLink *>(element.get()));
    if (links.isEmpty())
        return;
    // The first link decides for all. If the links are true, false, false, every one becomes
    // false; a second call then turns all three to true.
    const bool asHierarchy = !links.first()->asHierarchy();
    prepareUndoableOperation(QStringLiteral("action_toggle_cross_link_styled_as_hierarchy_relation"));
    beginUpdate();
    // as_const keeps the range loop from detaching the QList, which a non-const iteration could
    // do.
    for (CrossLink *link : std::as_const(links))
        link->setAsHierarchy(asHierarchy);
    endUpdate();
}

// ---- map settings ----

void MindMap::changeAutoNumberingStyle(AutoNumberStyle style) {
    // Choosing the current style again returns before an undo step is made.
    if (style == m_autoNumberStyle)
        return;
    prepareUndoableOperation(kChangeStyle);
    setAutoNumberStyle(style);
}

// Changes the map's style with no test for an equal value, so choosing the same style again still
// prepares a step and marks the property customized.
void MindMap::changeConnectionStyle(ConnectionStyle style) {
    prepareUndoableOperation(kChangeStyle);
    StyleUpdateBatch batch(m_style.get());
    m_style->setConnectionStyle(style);
    m_style->setPropCustomized(MindMapStyleBase::ConnectionStyleBit, true);
}

// The customized flag is set even when the optional colour is empty, so an empty colour counts as
// a choice of its own. Only clearMapStyleCustomizationAspects takes the flag away here.
void MindMap::changeBackgroundColor(const OptionalColor &color) {
    prepareUndoableOperation(kChangeStyle);
    StyleUpdateBatch batch(m_style.get());
    m_style->setBackgroundColor(color);
    m_style->setPropCustomized(MindMapStyleBase::BackgroundColorBit, true);
}

void MindMap::changeCheckboxColor(const OptionalColor &color) {
    prepareUndoableOperation(kChangeStyle);
    // Declared after the undo step is prepared and destroyed on return, so the batch covers both
    // the colour and its flag.
    StyleUpdateBatch batch(m_style.get());
    m_style->setCheckboxColor(color);
    m_style->setPropCustomized(MindMapStyleBase::CheckboxColorBit, true);
}

} // namespace quorvix

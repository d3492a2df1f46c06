#pragma once

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QSizeF>
#include <QUrl>

#include <cmath>
#include <optional>

#include "base/attributed_string.h"
#include "base/color.h"
#include "base/font_style.h"
#include "base/value_sets.h"
#include "model/composite_element.h"
#include "model/word_wrappable_element.h"
#include "styles/element_style.h"

namespace quorvix {

class MindMapNode;
class ParentRelation;
class NodeIcon;
class EmbeddedImage;
class DiagramLink;
class NodeHullStyle;
class NodeLayoutParams;
class NodeStyle;
class WordWrapState;
using MindMapNodePtr = std::shared_ptr<MindMapNode>;

// What lies under a point of a topic (getHitTestInfo).
enum NodeHitTestInfo : int {
    NodeHitNone = 0,
    NodeHitIcon = 1,
    NodeHitHyperlink = 2,
    NodeHitVoiceMemo = 3,
    NodeHitCheckbox = 4,
    NodeHitEmbeddedImage = 5,
    NodeHitCalendarIcon = 6,
    NodeHitDateText = 7,
    NodeHitOther = 8,
};

inline constexpr qint64 paletteInfoStyleSheetDefault = 0;

// A topic: a node of the map's tree with its text, note, style, layout of its
// branch, icon, picture, link, checkbox, date and branch border.
class MindMapNode : public CompositeElement, public ElementStyleListener, public WordWrappableElement {
public:
    // Makes a topic under `parent` (or a root); the map adds it to its topic list
    // (see MindMap::addNode).
    static MindMapNodePtr create(MindMap *map, MindMapNode *parent, const QPointF &location, bool isLoading);
    MindMapNode(MindMap *map, const QPointF &location, bool isLoading);
    ~MindMapNode() override;

    ElementType elementType() const override { return ElementTypeNode; }
    // Ends the loading state: a hidden root is unhidden, every derived update becomes due.
    void loaded();
    bool isLoading() const { return m_isLoading; }

    // Tree
    MindMapNode *parent() const { return m_parent; }
    const QList<MindMapNodePtr> &children() const { return m_children; }
    qsizetype childCount() const { return m_children.size(); }
    MindMapNode *childAtIndex(qsizetype index) const;
    qsizetype indexOfChild(const MindMapNode *child) const;
    ParentRelation *parentRelation() const { return m_parentRelation.get(); }
    // Asks the memory for the parts of the topic that walks over every topic read: its place in
    // the tree, the holders of its line and style, its update state and flags (see topic_walk.h),
    // with or without the object's header (its type, its map).
    void prefetchTreeParts() const {
        __builtin_prefetch(&m_children);
        __builtin_prefetch(&m_paletteInfo);
    }
    void prefetchWalkedParts() const {
        __builtin_prefetch(this);
        prefetchTreeParts();
    }
    // Every cache line of the topic.
    void prefetchWhole() const {
        const char *start = reinterpret_cast<const char *>(this);
        for (std::size_t offset = 0; offset < sizeof(MindMapNode); offset += 64)
            __builtin_prefetch(start + offset);
    }
    MindMapNode *getRootNode();
    int nodeLevel() const;
    qsizetype indexInParent() const;
    bool isLastChild() const;
    MindMapNode *previousSibling() const;
    MindMapNode *nextSibling() const;
    MindMapNode *nextNode() const;
    bool isValidParentNode(const MindMapNode *candidate) const;
    void collectNodeAndChildrenInArray(QList<MindMapNode *> &list);
    void setParent(MindMapNode *parent);
    void linkToParent(MindMapNode *parent);
    void insertChildNode(MindMapNode *child);
    void removeChildNode(MindMapNode *child);
    void moveChildFromIndex(qsizetype from, qsizetype to);
    void hierarchyChanged();
    MindMapNodePtr sharedNode() { return std::static_pointer_cast<MindMapNode>(shared_from_this()); }

    // Visibility, folding, hiding
    bool isVisible() const override { return m_visible; }
    bool collapsed() const { return m_collapsed; }
    bool isHidden() const { return m_hidden; }
    bool outlineCollapsed() const { return m_outlineCollapsed; }
    void setOutlineCollapsed(bool collapsed);
    void setVisible(bool visible);
    void updateChildrenVisibility();
    void setCollapsed(bool collapsed);
    void setIsHidden(bool hidden);
    void fullExpand();
    void fullCollapse();
    // setCollapsed() on the topic and every descendant.
    void setCollapsedInBranch(bool collapsed);

    // Layout parameters
    int layoutMode() const { return m_layoutMode; }
    int layoutDirection() const { return m_layoutDirection; }
    quint64 layoutFlow() const { return m_layoutFlow; }
    void setLayout(int mode, int direction, quint64 flow);
    void setLayout(const NodeLayoutParams &params);
    void setDefaultLayoutMode(int mode);
    int effectiveLayoutMode() const;
    bool isAutoLayout() const { return effectiveLayoutMode() != LayoutFree; }
    MindMapNode *autoLayoutParent();

    // Location and size
    QPointF location() const override { return m_location; }
    void setLocation(const QPointF &point) override;
    QSizeF size() const { return m_size; }
    void setSize(const QSizeF &size) { m_size = size; }
    QSizeF textSize() const override { return m_textSize; }
    void setTextSize(const QSizeF &size) { m_textSize = size; }
    QSizeF minSize() const { return m_minSize; }
    void setMinSize(const QSizeF &size);
    double halfRoundArcRadius() const { return m_halfRoundArcRadius; }
    QRectF bounds() override;
    bool hitTest(const QPointF &point) override;
    // Union of the bounds of topics with their contained elements and (optionally) parent lines.
    static QRectF boundsOfMindMapNodes(const QList<MindMapNodePtr> &nodes, bool includeHidden,
                                       bool includeRelations);

    // Text and note
    QString text() const override { return m_text; }
    TextFormat textFormat() const { return m_textFormat; }
    const QString &note() const { return m_note; }
    TextFormat noteFormat() const { return m_noteFormat; }
    void setText(const QString &text, TextFormat format);
    void setNote(const QString &note, TextFormat format);
    bool hasNote() const { return !m_note.isEmpty(); }
    QString textAsPlainText() const;
    // The characters a text of that format shows, without its markup.
    static QString plainTextOf(const QString &text, TextFormat format);
    QString noteAsPlainText() const;
    static QString validateNodeText(const QString &text);
    QString toolTip(const QPointF &point) override;

    // Editing and drag flags
    int editingState() const { return m_editingState; }
    void setEditingState(int state);
    bool isEditing() const override { return m_editingState > 1; }
    bool isDropTarget() const { return m_dropTarget; }
    void setIsDropTarget(bool target) { m_dropTarget = target; }

    // Checkbox and progress
    CheckboxMode checkboxMode() const { return m_checkboxMode; }
    qint64 progress() const { return m_progress; }
    bool showCheckbox() const { return m_checkboxMode != CheckboxNone; }
    bool checkedState() const { return m_progress > 99; }
    void setCheckboxMode(CheckboxMode mode);
    void setProgress(qint64 value);
    void updateRollUpProgress();
    void setShowCheckbox(bool show) { setCheckboxMode(show ? CheckboxCheck : CheckboxNone); }
    void setCheckedState(int value) { setProgress(value == 1 ? 100 : 0); }
    void taskChanged(quint32 updateBits);

    // Date
    const QDateTime &date() const { return m_date; }
    bool hasDate() const { return m_date.isValid(); }
    void setDate(const QDateTime &date);
    const QString &dateText() const { return m_dateText; }

    // Icon, picture, hyperlink, voice memo
    NodeIcon *icon() const { return m_icon.get(); }
    QString iconName() const;
    void setIconName(const QString &name);
    void nodeIconChanged(NodeIcon *icon);
    void collectReferencedIcons(QSet<QString> &names) const;
    EmbeddedImage *embeddedImage() const { return m_embeddedImage.get(); }
    bool hasEmbeddedImage() const { return m_embeddedImage != nullptr; }
    QString embeddedImageName() const;
    void setEmbeddedImageName(const QString &imageHash);
    DiagramLink *diagramLink() const { return m_diagramLink.get(); }
    void linkToLocalMap(const QString &mapGuid, const QString &element, bool hotLinked);
    void linkToURL(const QString &url);
    void linkToCloudMap(const QString &path, const QString &nativeLink, const QString &element);
    void linkToCloudDocument(const QString &path, const QString &nativeLink);
    void linkToFileURL(const QUrl &url, const QString &path, const QString &element);
    void linkToPhoneContact(const QString &contactId, const QString &imageHash);
    void linkToEmailContact(const QString &contactId, const QString &imageHash);
    void clearHyperlink();
    void refreshDiagramLink();
    bool isHotLinked() const;
    void setIsHotLinked(bool hot);
    const QString &voiceMemo() const { return m_voiceMemo; }
    bool hasVoiceMemo() const { return !m_voiceMemo.isEmpty(); }
    void setVoiceMemo(const QString &memo);

    // Branch border
    NodeHullStyle *hullStyle() const { return m_hullStyle.get(); }
    bool showHull() const { return m_hullStyle != nullptr; }
    void setHullStyle(std::shared_ptr<NodeHullStyle> style);
    NodeHullStyle *assureHullStyle();
    int hullLevel() const;
    const Color &hullColor() const { return m_hullColor; }
    // A colour (not clear) is noted on the map, so that clearing every topic's colour again only
    // walks the map when some topic has one.
    void setHullColor(const Color &color);
    // Everything painting this branch may touch (topics, lines, free texts,
    // markers), as the painter last measured it; used to skip whole branches.
    const QRectF &branchPaintBounds() const { return m_branchPaintBounds; }
    void setBranchPaintBounds(const QRectF &rect) { m_branchPaintBounds = rect; }
    // Moves the topic and its branch bounds down by dy while the map lays itself out, when
    // nothing is told of a move: for the layout's walk over a branch moved whole.
    void shiftWhileLaidOut(double dy) {
        const double y = m_location.y() + dy;
        m_location.setY(std::isnan(y) ? 0.0 : y);
        m_branchPaintBounds.translate(0, dy);
    }

    // Style and colours. fillColor/strokeColor/textColor answer the style's
    // resolved colour when it has one, else the colour the colour scheme assigned.
    NodeStyle *style() const { return m_style.get(); }
    const std::shared_ptr<NodeStyle> &sharedStyle() const { return m_style; }
    void styleChanged(ElementStyle *style) override;
    void mapNodeStyleChanged();
    void reevaluateSubtreeStyle();
    void setCustomFillColor(const std::optional<Color> &fill, const std::optional<Color> &stroke,
                            const std::optional<Color> &text);
    void setColor(const Color &color) override;
    void setColorPaletteIndex(qint64 index);
    void resetPaletteColor();
    void clearStyleCustomization() override;
    void clearStyleCustomizationAspects(quint64 customizedProps) override;
    void applyPreset(ElementStyle *preset) override;
    void assignToStyle(NodeStyle *target) const;
    double borderWidth() const;
    double borderInset() const;
    Color fillColor() const;
    Color strokeColor() const;
    Color textColor() const;
    const Color &colorSchemeFillColor() const { return m_colorSchemeFillColor; }
    const Color &colorSchemeStrokeColor() const { return m_colorSchemeStrokeColor; }
    const Color &colorSchemeTextColor() const { return m_colorSchemeTextColor; }
    void setColorSchemeFillColor(const Color &color);
    void setColorSchemeStrokeColor(const Color &color);
    void setColorSchemeTextColor(const Color &color);
    qint64 paletteInfo() const { return m_paletteInfo; }
    void setPaletteInfo(qint64 info) { m_paletteInfo = info; }

    // Fonts
    const std::optional<QFont> &font() const { return m_font; }
    void setFont(const std::optional<QFont> &font);
    const std::optional<QFont> &styleSheetFont() const { return m_styleSheetFont; }
    void setStyleSheetFont(const std::optional<QFont> &font);

    // Pictures in the image store
    bool containsImages() const;
    // The image key of the hyperlink's picture (a contact's), empty when none.
    QString linkImageKey() const;
    void collectReferencedImages(QSet<QString> &keys) override;
    void customImagesChanged(const QString &imageHash, int operation) override;

    // Derived state
    quint64 updateState() const { return m_updateState; }
    void includeNodeUpdateState(quint64 bits);
    // The map's style-sheet defaults were applied to the topic just now: the validation does not
    // apply them again (whatever else is pending stays).
    void styleSheetDefaultsApplied();
    // Brings every pending derived update up to date.
    virtual void validateNodeState();
    // Some derived state waits for validateNodeState().
    bool needsValidation() const { return m_updateState != 0; }
    // Leaves the map; the map no longer counts the topic among those waiting for validation.
    void detachFromMap() override;
    // Back in the map as a topic just read: loaded() renews every derived state.
    void rejoinMap(MindMap *map) override;
    // For a topic rejoining as one just read whose derived state is all up to date (validated and
    // laid out in a map like it, nothing pending): the next loaded() leaves that state as it is.
    void keepStateOnLoad();
    void invalidateAutoNumberPath();
    const QString &autoNumberPath() const { return m_autoNumberPath; }
    void setAutoNumberPath(const QString &path) { m_autoNumberPath = path; }

private:
    // First and side by side: what the layout reads and writes on every topic it places or moves
    // (a branch moved whole walks thousands of topics spread over the heap, so each one it
    // touches should cost as few cache lines as can be).
    QPointF m_location;

public:
    // Where the lines to the children start; written by the layouters.
    QPointF connectionPoint;

private:
    QRectF m_branchPaintBounds;
    // Next, side by side: what the walks over every topic of a map read (its place in the tree,
    // the holders of its line and style, its update state and flags, its layout mode, the ids a
    // read links it by), so that a walk of a map larger than the caches reads two lines of each
    // topic, not one line here and one there (see prefetchWalkedParts()).
    QList<MindMapNodePtr> m_children;
    std::shared_ptr<ParentRelation> m_parentRelation;
    MindMapNode *m_parent = nullptr;
    std::shared_ptr<NodeStyle> m_style;
    quint64 m_updateState = 0;
    bool m_isLoading = false;
    bool m_loadKeepsState = false; // rejoined settled: loaded() renews nothing
    bool m_visible = true;
    bool m_collapsed = false;
    bool m_hidden = false;
    bool m_outlineCollapsed = false;
    bool m_validatingState = false;
    // The pending state comes from setLocation() alone: the topic only moved.
    bool m_onlyMoved = false;
    int m_layoutMode = LayoutFree;
    qint64 m_paletteInfo = paletteInfoStyleSheetDefault;

public:
    // Written directly by loaders, layouters, the painter and the search.
    qint64 temporaryId = -1;
    qint64 parentId = -1;
    QSizeF measuredSize;
    // On the root of a branch a layouter measured: no topic of the branch was measured from a
    // box that may change size when it moves (free texts or pictures, badges below), so the
    // measures stay true while the branch only moves.
    bool measuredPlainBranch = false;
    // The summed slices of the children the last measure of the topic added up; negative when
    // it added none up (a hidden or collapsed topic).
    double measuredColumnHeight = -1;
    // On a topic the strict horizontal layout placed: the measures the branch was placed from
    // are whole multiples of a binary fraction, small enough that their sums and halves are
    // exact, and nothing in the branch is placed or painted from elsewhere, so that moving the
    // branch's places by such a step gives the places a layout would give it there.
    bool measuredExactBranch = false;
    // What the strict horizontal layout last read from the topic's and its line's styles to
    // place the topic. It holds while the map's structure stays (a style, a level, a custom
    // line change the structure), so that a layout which keeps the measures may place the
    // topic again without reading the styles.
    struct StrictPlacementInputs {
        double inset = 0;
        qint8 pathStyle = 0;
        qint8 lineStyle = 0;
        bool underlined = false;
        bool valid = false;
    };
    StrictPlacementInputs strictPlacementInputs;
    bool noteSearchMatch = false;
    qint64 originalLevel = 0;
    QRectF belowAutoNumberIcon;

    // ---- sizing: fonts, display text, outline numbers, date text, size ----
    // The text ready to draw; one object refilled in place by every update.
    const AttributedString &displayText() const { return m_displayText; }
    // The paragraph alignment of the display text.
    Qt::Alignment displayTextAlignment() const { return m_displayTextAlignment; }
    QSizeF minTextSize() const override { return m_minSize; }
    QSizeF requiredSize() const { return m_requiredSize; }
    double borderShapeInset() const { return m_borderShapeInset; }
    // The border style the last sizing used.
    quint64 sizedBorderStyle() const { return m_borderStyle; }
    FontStyle fontEffects() const;
    FontStyle getFontStyle() const;
    double getFontSize() const;
    QSizeF calcTextSize(const QString &text) override;
    static QSizeF calcAttributedStringSize(const AttributedString &text, const QFont &font);
    // Width and height of the text row: the text with its adornments.
    QSizeF calculateTextContentSize() const;
    bool hasTextAdornments() const;
    bool isTextCollapsed() const;
    bool showsOnlyDate() const;
    // Outline numbers
    bool hasAutoNumberPath() const;
    QString calcAutoNumberPath() const;
    void doValidateAutoNumberPath();
    const QString &validatedAutoNumberPath();
    QSizeF autoNumberIconSize() const { return m_autoNumberIconSize; }
    QSizeF autoNumberTextSize() const { return m_autoNumberTextSize; }
    // Date text
    void doValidateDateText();
    const QString &validatedDateText();
    QSizeF dateTextSize() const { return m_dateTextSize; }
    // Word wrapping
    void applyWrappedText(const QString &text) override;
    bool isWordWrapping() const override { return m_wrapState != nullptr; }
    WordWrapState *wrapState() const { return m_wrapState.get(); }
    void wordWrappingStarted();
    void wordWrappingEnded();
    void setWrapWidth(qint64 width);
    qint64 maxWrapWidth() const;
    qint64 minWrapWidth() const;
    void applyDefaultWrap(bool force = false);
    // The size of the link icon drawn beside the text, and its margins.
    QSizeF diagramLinkIconSize() const;
    QSizeF diagramLinkIconMargins() const;

    // ---- geometry and hit testing ----
    QRectF textBounds() const;
    QPointF textOrigin() const { return textBounds().topLeft(); }
    QPointF autoNumberIconOrigin() const;
    // Where the outline-number badge goes when numbers are shown below the
    // topics: under the border drawn with `lineWidth` (negative: the border's
    // own width, as drawn when not selected).
    QRectF belowAutoNumberBadgeRect(double lineWidth = -1);
    QPointF checkboxOrigin() const;
    QPointF iconOrigin() const;
    QPointF diagramLinkOrigin() const;
    QPointF voiceMemoOrigin() const;
    QPointF embeddedImageOrigin() const;
    QRectF embeddedImageBounds() const;
    QPointF dateTextOrigin() const;
    QRectF dateTextBounds() const;
    QRectF boundsIncludingContainedElements();
    int collapseMarkerDirection() const;
    QRectF getCollapseMarkerBounds() const;
    QRectF getUnhideMarkerBounds() const;
    MindMapElement *performHitTest(const QPointF &point, MindMapElement *excluded,
                                   bool includeContainedElements);
    NodeHitTestInfo getHitTestInfo(const QPointF &point);
    MindMapNode *performMarkerHitTest(const QPointF &point);
    void assignDefaultLocation(ContainedElement *element) override;
    static void translateMindMapNodes(const QList<MindMapNode *> &nodes, double dx, double dy);
    // Set by the canvas while topics show their collapse and hide tools; the
    // collapse marker then moves to the other side.
    static bool topicHasCollapseHideTools();
    static void setTopicHasCollapseHideTools(bool shown);

private:
    QSizeF sizeForBorderStyle(double w, double h);
    void applyVisibilityOfParent();

    // Level and layout of the ancestors, derived from the tree and kept until the
    // tree or a layout mode changes anywhere (a process-wide generation), so that
    // asking every topic of a deep branch costs no walk to the root each time.
    struct TreeCache {
        quint64 generation = 0;
        int level = 0;
        MindMapNode *topLayoutAncestor = nullptr; // topmost ancestor with a layout mode
    };
    mutable TreeCache m_treeCache;
    // The outline number was not made at the last validation (numbering is off).
    bool m_autoNumberPathDeferred = false;
    const TreeCache &treeCache() const;
    static void treeChanged();
    // Tells the map that what an outline lists changed.
    void noteOutlineChanged();
    QSizeF m_size{100, 20};
    QSizeF m_textSize{100, 20};
    QSizeF m_minSize{0, 0};
    double m_halfRoundArcRadius = 10;
    std::optional<QFont> m_font;
    std::optional<QFont> m_styleSheetFont;
    QString m_autoNumberPath = QStringLiteral("");
    QSizeF m_autoNumberIconSize{0, 16};
    Color m_colorSchemeFillColor = Color::fromRgb(1.0, 0.5, 0.0);
    Color m_colorSchemeStrokeColor = Color::fromRgb(0.0, 1.0, 1.0);
    Color m_colorSchemeTextColor = Color::fromRgb(0.0, 0.0, 0.0);
    Color m_hullColor;
    std::shared_ptr<NodeHullStyle> m_hullStyle;
    quint64 m_borderStyle = BorderHalfRound;
    bool m_dropTarget = false;
    int m_editingState = 0;
    // Every change of m_updateState goes through here: the map counts its topics with a
    // pending state.
    void setUpdateState(quint64 state);
    // A derived text is up to date: its bit is cleared and the size waits for validation.
    void derivedTextValidated(quint64 bit);
    std::unique_ptr<NodeIcon> m_icon;
    std::unique_ptr<EmbeddedImage> m_embeddedImage;
    std::unique_ptr<DiagramLink> m_diagramLink;
    QString m_note;
    QString m_text = QStringLiteral("");
    CheckboxMode m_checkboxMode = CheckboxNone;
    qint64 m_progress = 0;
    QDateTime m_date;
    QString m_dateText = QStringLiteral("");
    int m_layoutDirection = DirectionAuto;
    TextFormat m_textFormat = TextFormatMarkdown;
    TextFormat m_noteFormat = TextFormatPlain;
    quint64 m_layoutFlow = FlowDefault;
    QString m_voiceMemo;
    // Sizing state
    AttributedString m_displayText;
    Qt::Alignment m_displayTextAlignment = Qt::AlignHCenter;
    QSizeF m_autoNumberTextSize{0, 0};
    QSizeF m_dateTextSize{0, 0};
    double m_borderShapeInset = 0;
    QSizeF m_requiredSize{0, 0};
    std::unique_ptr<WordWrapState> m_wrapState;
};

} // namespace quorvix

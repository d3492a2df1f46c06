/*
 * Sets up and runs one paint pass over a selection of a map. The constructor turns the flags into
 * switches that depend on one another, and the pass then draws in layers, from hulls at the bottom
 * to editing aids on top. An ordinary pass first brings the map's layout and branch extents up to
 * date, which writes to the map; a read-only pass relies on that having been done beforehand.
 * Clipping works at two levels: single rectangles are tested against the clip, and whole branches
 * are skipped by their stored extents.
 */
#include "layout/mind_map_painter.h"

#include <QPaintEngine>

#include "layout/branch_paint_extents.h"
#include "layout/drawing_helpers.h"
#include "layout/line_paint_params.h"
#include "layout/mind_map_paint_selection.h"
#include "layout/painting_canvas_state.h"
#include "model/cross_link.h"
#include "model/custom_image_store.h"
#include "model/diagram_link.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/node_icon.h"
#include "styles/hsl_transformer.h"
#include "styles/mind_map_style.h"
#include "styles/rgb_normalization.h"
#include "styles/style_sheet.h"

namespace quorvix {

MindMapPainter::MindMapPainter(QPainter &painter, MindMapPaintSelection *selection, MindMapPaintFlags flags,
                               const QRectF &clipRect)
    : m_painter(painter), m_selection(selection), m_mindMap(selection ? selection->mindMap() : nullptr) {
    m_toolStrokeColor = Color::fromRgb(0.35, 0.35, 0.35);
    m_toolTextColor = Color::fromRgb(1, 1, 1);
    m_autoNumberStrokeColor = Color::fromRgb255(189, 183, 107);
    m_noteStrokeColor = materialColor(QStringLiteral("Yellow600"));
    m_noteFillColor = materialColor(QStringLiteral("Yellow200"));

    m_backgroundColor = Color::fromRgb(1, 1, 1);
    if (m_mindMap && m_mindMap->style())
        m_backgroundColor = m_mindMap->style()->backgroundColor();
    // A clear background counts as white, so that the luminance below and the dimming have a real
    // colour to work from.
    if (m_backgroundColor.isClear())
        m_backgroundColor = Color::fromRgb(1, 1, 1);
    m_darkBackground = HSLTransformer::colorToLuminance(m_backgroundColor) <= 0.35;
    m_lineSelectionColor =
        m_darkBackground ? Color::fromRgb255(64, 80, 96) : Color::fromRgb255(200, 220, 250);

    // The order matters from here on: the thumbnail switch overrules designing, and searching,
    // fine dashes and anchors in turn need designing. Flags for both thumbnail and designing thus
    // give a plain thumbnail without editing aids.
    m_thumbnailPainting = flags & PaintThumbnail;
    m_highResThumbnail = (flags & PaintHighResThumbnail) && m_thumbnailPainting;
    m_designing = (flags & PaintDesigning) && !m_thumbnailPainting;
    m_presentationMode = flags & PaintPresentationMode;
    m_slideshow = flags & PaintSlideshow;
    m_searching = m_designing && m_mindMap && !m_mindMap->searchData().isEmpty();
    m_simplifyLines = (flags & PaintSimplifyLines) || m_thumbnailPainting;
    m_simplifyFineDashes = (flags & PaintSimplifyFineDashes) && m_designing;
    m_showAnchors = (flags & PaintShowAnchors) && m_designing;
    // A running search wins over auto-focus, so that one rule at a time decides which topics are
    // dimmed.
    m_autoFocus = (flags & PaintAutoFocus) && !m_searching;
    m_suppressDimmed = m_autoFocus && m_slideshow && (flags & PaintSuppressDimmed);
    m_readOnlyPass = flags & PaintReadOnlyPass;

    m_clipRect = clipRect;
    // A null rectangle, the default argument, means no clip at all rather than an empty one.
    m_useClipRect = !clipRect.isNull();

    m_linePaintParams = std::make_unique<LinePaintParams>(this);
    m_progressIconPainter.setDarkBackground(m_darkBackground);
    m_progressIconPainter.setBackgroundColor(m_backgroundColor);

    if (m_painter.isActive()) {
        // The horizontal scale of the transform in force now; a later change to the painter's
        // transform is not followed.
        m_scaleFactor = m_painter.worldTransform().m11();
        m_painter.setRenderHint(QPainter::Antialiasing, true);
        m_painter.setRenderHint(QPainter::TextAntialiasing, true);
        m_painter.setRenderHint(QPainter::SmoothPixmapTransform, !m_simplifyLines);
        // Link areas make sense on a PDF device only. The transform is kept as it stands before
        // the pass begins.
        if ((flags & PaintInsertHyperlinkUrls) && m_painter.paintEngine() &&
            m_painter.paintEngine()->type() == QPaintEngine::Pdf) {
            m_urlTransform = m_painter.worldTransform();
            m_insertHyperlinkUrls = true;
        }
    }
}

MindMapPainter::~MindMapPainter() = default;

void MindMapPainter::paintMindMap(QPainter &painter, MindMapPaintSelection *selection,
                                  MindMapPaintFlags flags, const QRectF &clipRect) {
    MindMapPainter pass(painter, selection, flags, clipRect);
    pass.paintStructure();
}

void MindMapPainter::paintStructure() {
    if (!m_mindMap)
        return;
    // A transform that is not a number (a map fitted into a picture from
    // absurd coordinates) draws nothing rather than reaching the raster engine.
    if (m_painter.isActive() && !isFiniteTransform(m_painter.worldTransform()))
        return;
    // Both calls write to the map, so passes that run side by side on worker threads must leave
    // them out.
    if (!m_readOnlyPass) {
        m_mindMap->validateElementStates();
        BranchPaintExtents::update(m_mindMap);
    }
    // Extents measured for an older geometry could hide a branch that has since moved into the
    // clip, so branches are culled only when the two generations agree.
    m_extentsCurrent = m_mindMap->paintExtentsGeneration() == m_mindMap->geometryGeneration();
    m_branchCulling = m_useClipRect && m_extentsCurrent;
    paintHulls();
    paintNodeGroups();
    paintRelations();
    paintNodes();
    if (m_designing) {
        paintRearrangeMarker();
        paintNodeTools();
        paintDragSelector();
    }
}

void MindMapPainter::prepareReadOnlyPasses(MindMapPaintSelection *selection, MindMapPaintFlags flags) {
    MindMap *map = selection ? selection->mindMap() : nullptr;
    if (!map)
        return;
    // An ordinary pass that culls every element but hulls and groups: it lays the
    // map out, brings the branch extents up to date and assigns the hull colours.
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&scratch);
        const QRectF nowhere(-1.0e12, -1.0e12, 1, 1);
        // The read-only bit is masked out, since with it the pass would skip the very updates it
        // is run for.
        paintMindMap(painter, selection, flags & ~MindMapPaintFlags(PaintReadOnlyPass), nowhere);
    }
    // The results of these calls, and of those in the loops below, are dropped: they are made so
    // that whatever is built on first use exists before several threads read it.
    StyleSheet::autoNumberFont();
    StyleSheet::outlineFont();
    const std::shared_ptr<CustomImageStore> &store = map->imageStore();
    QPainterPath scratchPath;
    for (const MindMapNodePtr &node : map->nodes()) {
        node->nodeLevel();
        scratchPath.clear();
        node->parentRelation()->relationPath().applyToPath(scratchPath, 0.9);
        if (!store)
            continue;
        // The casts give both pointers one type for the list; either may be null, which the loop
        // tests.
        for (NodeIcon *icon : {static_cast<NodeIcon *>(node->embeddedImage()), node->icon()})
            if (icon && icon->isCustomIcon())
                store->customImageWithHash(static_cast<CustomIcon *>(icon)->imageHash());
        if (DiagramLink *link = node->diagramLink())
            if (!link->imageHash().isEmpty())
                store->customImageWithHash(link->imageHash());
    }
    for (const CrossLinkPtr &link : map->crossLinks()) {
        scratchPath.clear();
        link->relationPath().applyToPath(scratchPath, 0.9);
    }
}

bool isActivePdfLinkUrl(const QUrl &url) {
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

Color MindMapPainter::getDimmedColor(const Color &color, bool dimmed) const {
    // A clear colour stays clear, as dimming it could turn something undrawn into something
    // visible.
    if (!dimmed || color.isClear())
        return color;
    return dimmedColor(color, m_darkBackground);
}

void MindMapPainter::applyCurveFlatness(QPainterPath &) const {
    // QPainter flattens curves to the device resolution itself; nothing to set.
}

bool MindMapPainter::culled(const QRectF &rect) const {
    return m_useClipRect && outsideClip(rect, m_clipRect);
}

bool MindMapPainter::branchCulled(const MindMapNode *node) const {
    if (!m_branchCulling)
        return false;
    const QRectF &extent = node->branchPaintBounds();
    // A null extent gives no ground for skipping, so such a branch is visited and its topics are
    // handled one by one.
    return !extent.isNull() && !extent.intersects(m_clipRect);
}

// Searching dims the topics that do not match, auto-focus those without the flag; the constructor
// never turns on both.
bool MindMapPainter::isNodeDimmed(MindMapNode *node) const {
    return (m_searching && !node->searchMatch) || (m_autoFocus && !node->isAutoFocused());
}

void MindMapPainter::fillAndStroke(const QPainterPath &path, const Color *fill, const Color *stroke,
                                   double width) {
    // The fill goes first, so that it does not cover the inner half of the outline.
    if (fill)
        fillPath(m_painter, path, fill->toQColor());
    if (stroke) {
        StrokeParams params;
        params.color = stroke->toQColor();
        params.width = width;
        strokePath(m_painter, path, params);
    }
}

PaintingCanvasState *MindMapPainter::canvasState() const {
    if (!m_mindMap)
        return nullptr;
    // Null when the map has no editor or one that is not a painting canvas state, so callers have
    // to test it.
    return dynamic_cast<PaintingCanvasState *>(m_mindMap->nodeEditor());
}

Color MindMapPainter::accentBlue() const {
    return materialColor(m_darkBackground ? QStringLiteral("LightBlueA200") : QStringLiteral("Blue900"));
}

void MindMapPainter::paintNodes() {
    MindMapNode *dropTarget = nullptr;
    if (m_designing) {
        dropTarget = m_mindMap->dropTarget();
        // A target being edited or not visible gets no highlight and is painted in its normal
        // turn.
        if (dropTarget && (dropTarget->isEditing() || !dropTarget->isVisible()))
            dropTarget = nullptr;
    }
    // Pre-order, parents under their children, skipping branches outside the
    // clip; iterative so that deep branches cannot exhaust the stack.
    QList<MindMapNode *> stack;
    const QList<MindMapNode *> &roots = m_selection->roots();
    // Pushed in reverse because the last entry is taken first: roots A, B go in as B, A, and A is
    // painted before B. The children below follow the same rule.
    for (qsizetype r = roots.size() - 1; r >= 0; --r)
        stack.append(roots.at(r));
    while (!stack.isEmpty()) {
        MindMapNode *node = stack.takeLast();
        // Skips the descendants as well, since they are never pushed; the extent has to enclose
        // the whole branch for this to hold.
        if (branchCulled(node))
            continue;
        // Only the target itself is held back; its children are still pushed and painted in turn.
        if (node != dropTarget)
            paintMindMapNode(node);
        const QList<MindMapNodePtr> &children = node->children();
        for (qsizetype i = children.size() - 1; i >= 0; --i)
            stack.append(children.at(i).get());
    }
    // Painted after the other topics so that none covers the highlight, and twice: the highlighted
    // look goes down first, then the normal topic over it. The flag must be reset in between, or
    // the second call would repeat the first.
    if (dropTarget) {
        m_highlightPainting = true;
        paintMindMapNode(dropTarget);
        m_highlightPainting = false;
        paintMindMapNode(dropTarget);
    }
}

} // namespace quorvix

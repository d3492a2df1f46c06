#pragma once

#include <QFlags>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>
#include <QUrl>

#include <memory>

#include "layout/progress_icon_painter.h"
#include "base/relation_path.h"
#include "base/value_sets.h"
#include "base/color.h"

namespace quorvix {

class CompositeElement;
class CrossLink;
class LinePaintParams;
class MapHull;
class MindMap;
class MindMapElement;
class MindMapImage;
class MindMapNode;
class NodeIcon;
class MindMapPaintSelection;
class MindMapRelation;
class MindMapText;
class PaintingCanvasState;
struct ElementToolState;

// What a paint pass is for; the painter turns the word into its switches.
enum MindMapPaintFlag : quint32 {
    PaintDesigning = 0x1,
    PaintSimplifyLines = 0x2,
    PaintThumbnail = 0x4,
    PaintHighResThumbnail = 0x8,
    PaintInsertHyperlinkUrls = 0x10,
    PaintShowAnchors = 0x20,
    PaintSimplifyFineDashes = 0x40,
    PaintAutoFocus = 0x80,
    PaintSuppressDimmed = 0x100,
    PaintPresentationMode = 0x200,
    PaintSlideshow = 0x400,
    PaintNoThumbnailFrame = 0x800,
    // The pass only reads the map, so that several passes over bands of one
    // picture can run on worker threads at once: it neither validates the map
    // nor assigns hull colours. The caller ran prepareReadOnlyPasses() first and
    // keeps the map unchanged until the passes end.
    PaintReadOnlyPass = 0x10000,
};
using MindMapPaintFlags = quint32;

// The option bits of a map thumbnail.
enum ThumbnailOption : quint32 { ThumbnailHighResolution = 0x8, ThumbnailNoFrame = 0x800 };

// A web link area made while painting into a PDF: the rectangle in device
// coordinates of the page and the address.
struct PdfLinkArea {
    QRectF rect;
    QUrl url;
};

// Whether an address may become an active link area of a PDF: web pages (http,
// https) and mail (mailto) only. Other schemes (file, javascript, data, custom
// application schemes) stay drawn icons without a link.
bool isActivePdfLinkUrl(const QUrl &url);

// Paints one selection of a map in a single pass: branch hulls, groups, lines,
// topics and, on the editing canvas, the editing aids. Draws with QPainter only,
// into whatever device the painter given at construction draws on. Made for one
// pass and dropped after it.
class MindMapPainter {
public:
    // `painter` is the current graphics context; it must be active.
    MindMapPainter(QPainter &painter, MindMapPaintSelection *selection, MindMapPaintFlags flags,
                   const QRectF &clipRect);
    ~MindMapPainter();
    MindMapPainter(const MindMapPainter &) = delete;
    MindMapPainter &operator=(const MindMapPainter &) = delete;

    // One complete pass of the selection into the painter's device.
    static void paintMindMap(QPainter &painter, MindMapPaintSelection *selection, MindMapPaintFlags flags,
                             const QRectF &clipRect = QRectF());
    void paintStructure();
    // Brings the map to the state that read-only passes of the selection expect:
    // validated, branch extents and hull colours current, and every cache that a
    // pass would fill on first use filled. Runs on the thread that owns the map.
    static void prepareReadOnlyPasses(MindMapPaintSelection *selection, MindMapPaintFlags flags);

    // ---- frame ----
    Color getDimmedColor(const Color &color, bool dimmed) const;
    void applyCurveFlatness(QPainterPath &path) const;
    bool designing() const { return m_designing; }
    bool useForcedLineStyle() const { return m_useForcedLineStyle; }
    RelationLineStyle forcedLineStyle() const { return m_forcedLineStyle; }
    bool simplifyFineDashes() const { return m_simplifyFineDashes; }
    bool simplifyLines() const { return m_simplifyLines; }
    double scaleFactor() const { return m_scaleFactor; }
    const Color &backgroundColor() const { return m_backgroundColor; }
    bool darkBackground() const { return m_darkBackground; }
    const QList<PdfLinkArea> &pdfLinkAreas() const { return m_pdfLinkAreas; }
    QPainter &painter() { return m_painter; }

    // ---- topics ----
    void paintNodes();
    void paintMindMapNode(MindMapNode *node);
    bool paintNodeBorder(MindMapNode *node);
    // Gives the dash pattern of the border stroke style to the stroke.
    static void applyBorderStrokeStyle(BorderStrokeStyle style, double lineWidth, QList<double> &dashes,
                                       Qt::PenCapStyle &cap);
    bool isNodeDimmed(MindMapNode *node) const;

    // ---- markers and icons ----
    static QPointF noteMarkerCenter(MindMapNode *node);
    void paintNoteMarker(MindMapNode *node, bool dimmed);
    void paintAutoNumberIcon(MindMapNode *node, const QPointF &origin, bool boxed, bool dimmed);
    void paintDateIcon(MindMapNode *node, bool dimmed);
    void paintNodeIcon(const QImage &image, const QPointF &origin, const QSizeF &size, double alpha);
    void paintCheckBox(MindMapNode *node, bool dimmed);
    void paintMindMapLink(MindMapNode *node, const QRectF &bounds, bool dimmed);
    void paintExternalLink(MindMapNode *node, const QRectF &bounds, bool dimmed);
    void paintLayoutMarker(MindMapNode *node);
    Color nodeMarkerColor(MindMapNode *node) const;
    void paintCollapseMarker(MindMapNode *node, bool dimmed);
    void paintUnhideMarker(MindMapNode *node, bool dimmed);

    // ---- free texts and pictures ----
    void paintContainedElements(CompositeElement *element);
    void paintText(MindMapText *text);
    bool paintTextCallOut(MindMapText *text, const Color &fillColor, bool dimmed);
    void paintCustomImage(MindMapImage *image);

    // ---- lines ----
    void paintRelations();
    void paintRelation(MindMapRelation *relation);
    void paintParentRelations(MindMapNode *node);
    void paintTopDownConnector(MindMapNode *node);
    void paintElementsContainedByParentRelations(MindMapNode *node);
    void paintArrow(const ArrowPosition &position, RelationArrowStyle style, const Color &color,
                    double lineScale);
    void paintAnchorRelations();

    // ---- hulls and groups ----
    void paintHulls();
    void paintNodeGroups();

    // ---- editing aids ----
    void paintNodeTools();
    void paintNodeToolCircleAt(const QPointF &center, QRectF *toolBounds, double radius);
    void paintReconnectToolAt(const QPointF &point);
    void paintResizeTool(const ElementToolState &tool, MindMapElement *element, bool mirrored);
    void paintNodeToolRelations();
    void paintToolRelation(const QPointF &from, const QPointF &to);
    void paintGuideLines();
    void paintDragSelector();
    void paintRearrangeMarker();

    // ---- images ----
    // The bounds every image and print of a visual area uses: the area grown by 30.
    static QRectF visualAreaToImageBounds(const QRectF &visualArea);
    // Where painting an element as selected or not may differ, in map coordinates: its frame or
    // halo, the markers that selection hides or shows, a call-out and the dashed anchor line to its
    // holder. What changes on the canvas when the element joins or leaves the selection.
    static QRectF selectedLookRect(MindMapElement *element);
    static QImage createThumbnailImage(MindMap *map);
    static QImage createThumbnailImage(MindMap *map, const QSize &thumbnailSize, quint32 options);
    static const QImage &emptyMindMapThumbnail();
    // `imageSize` in points; the picture holds `pixelRatio` pixels to the point.
    static QImage createSlideThumbnail(MindMap *map, const QList<MindMapNode *> &nodes,
                                       const QSize &imageSize, bool suppressDimmed, qreal pixelRatio = 1);
    static QImage createSlideExport(MindMap *map, const QList<MindMapNode *> &nodes, double imageScaleFactor,
                                    bool suppressDimmed);

private:
    friend class LinePaintParams;
    bool culled(const QRectF &rect) const;
    // Every topic without a hull colour (a walk of the map only when some topic may have one).
    void clearHullColors();
    // True when nothing of the node's branch can reach the clip.
    bool branchCulled(const MindMapNode *node) const;
    QImage iconImage(MindMapNode *node, bool embedded) const;
    // Pixels per point where the painter draws now (screen scale and zoom).
    double deviceScale() const;
    // The pixel size at which a picture shown at `points` is drawn sharply.
    QSize devicePixelSize(const QSizeF &points) const;
    // The image a link icon shows (contact pictures, the card, the link pictures).
    QImage linkIconImage(NodeIcon *icon, const QSizeF &points) const;
    void fillAndStroke(const QPainterPath &path, const Color *fill, const Color *stroke, double width);
    PaintingCanvasState *canvasState() const;
    Color accentBlue() const;

    QPainter &m_painter;
    MindMapPaintSelection *m_selection;
    MindMap *m_mindMap;
    double m_scaleFactor = 1.0;
    bool m_highlightPainting = false;
    bool m_designing = false;
    bool m_presentationMode = false;
    bool m_slideshow = false;
    bool m_searching = false;
    bool m_autoFocus = false;
    bool m_suppressDimmed = false;
    bool m_showAnchors = false;
    bool m_simplifyLines = false;
    bool m_simplifyFineDashes = false;
    bool m_thumbnailPainting = false;
    bool m_highResThumbnail = false;
    bool m_insertHyperlinkUrls = false;
    bool m_readOnlyPass = false;
    RelationLineStyle m_forcedLineStyle = PenSolidThin;
    bool m_useForcedLineStyle = false;
    bool m_useClipRect = false;
    bool m_extentsCurrent = false;
    bool m_branchCulling = false;
    QRectF m_clipRect;
    QTransform m_urlTransform;
    std::unique_ptr<LinePaintParams> m_linePaintParams;
    Color m_toolStrokeColor;
    Color m_toolTextColor;
    Color m_autoNumberStrokeColor;
    Color m_noteFillColor;
    Color m_noteStrokeColor;
    Color m_backgroundColor;
    Color m_lineSelectionColor;
    bool m_darkBackground = false;
    ProgressIconPainter m_progressIconPainter;
    QList<PdfLinkArea> m_pdfLinkAreas;
};

} // namespace quorvix

#pragma once

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

#include "formats/outputs/outline_options.h"
#include "platform/quorvix_error.h"

class QIODevice;
class QPainter;
class QPdfWriter;

namespace quorvix {

class MindMap;
class MindMapNode;
class MindMapPaintSelection;
class ProgressIconPainter;
class RenderProgress;

// Renders a map, or its selected branches, as a paginated text outline in PDF:
// one block per topic in outline order, indented by level with thin connecting
// lines, with its outline number or checkbox, its date and its note, filtered
// by the options. Text that does not fit on a page runs on over as many pages as
// it needs. One generator makes one document.
class PdfOutlineGenerator {
public:
    PdfOutlineGenerator(MindMap *map, bool selectionOnly, OutlineOptions options, int pageFormat);
    ~PdfOutlineGenerator();
    PdfOutlineGenerator(const PdfOutlineGenerator &) = delete;
    PdfOutlineGenerator &operator=(const PdfOutlineGenerator &) = delete;

    // The document, or null (error filled) when it cannot be made; never empty data.
    static QByteArray pdfOutlineDataWithMindMap(MindMap *map, bool selectionOnly, OutlineOptions options,
                                                int pageFormat, QuorvixError *error = nullptr);
    QByteArray generateOutline(QuorvixError *error = nullptr);
    // The document into a device; false (error filled) on failure or cancellation.
    bool writeOutline(QIODevice *device, QuorvixError *error = nullptr, RenderProgress *progress = nullptr);

    QSizeF pageSize() const { return m_pageSize; }
    QRectF pageBounds() const { return m_pageBounds; }
    double topicLineHeight() const { return m_topicLineHeight; }
    // Pages of the last generated document.
    int pageCount() const { return m_pageCount; }

private:
    bool buildOutline(RenderProgress *progress);
    void startNewPage();
    void checkNewPage(double height);
    void flushCurrentPage();
    QRectF emitLine(const QString &text, const QFont &font, double indent, bool allowPage);
    void drawCheckbox(MindMapNode *node, const QPointF &origin, double size);
    QRectF drawDateIcon(MindMapNode *node, double indent);
    void drawHierarchyLines(MindMapNode *node, const QRectF &topicRect);
    double writableBottom() const { return m_pageBounds.bottom(); }

    std::unique_ptr<MindMapPaintSelection> m_selection;
    OutlineOptions m_options;
    QSizeF m_pageSize;
    QRectF m_pageBounds;
    double m_currentTop = 0;
    QRectF m_topicRect;
    MindMapNode *m_cellNode = nullptr;
    bool m_pageFlushed = false;
    double m_currentIndent = 0;
    // The deepest level indented by its own step; deeper topics are indented as this one.
    int m_deepestIndentedLevel = 0;
    QFont m_topicFont;
    double m_topicLineHeight = 0;
    QFont m_noteFont;
    std::unique_ptr<ProgressIconPainter> m_progressIconPainter;
    QImage m_calendarIcon;
    QString m_title;
    // Only while a document is drawn.
    QPdfWriter *m_writer = nullptr;
    QPainter *m_painter = nullptr;
    int m_pageCount = 0;
};

} // namespace quorvix

#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <memory>

#include "base/print_matrix.h"
#include "platform/quorvix_error.h"

class QIODevice;
class QPagedPaintDevice;
class QPainter;

namespace quorvix {

class MindMap;
class MindMapPaintSelection;
class RenderProgress;

enum PrintMode : quint64 {
    PrintFitToPage = 0,
    PrintShrinkToPage = 1,
    PrintTileFit = 2,
    PrintTileScaled = 3,
};

// The decoration of each printed page.
enum PageBorder : quint64 {
    PageBorderRectangle = 1,
    PageBorderCornerMarks = 2,
};

// Prints a map tiled over a grid of pages: one page in modes 0 and 1, a grid
// chosen for the paper in modes 2 and 3. The view's frame is the whole grid of
// pages side by side; page n (from 1) is the rectangle at column (n - 1) mod
// columns and row (n - 1) div columns. The scaled map runs on across the
// printable areas of neighbouring pages (20 mm margins) without overlap.
class TiledMindMapRenderingView {
public:
    TiledMindMapRenderingView(MindMap *map, bool selectionOnly, quint64 printMode, double tileScale,
                              const QSizeF &pageSize, quint64 options);
    ~TiledMindMapRenderingView();

    // False for a print mode without a grid.
    bool hasGrid() const { return m_hasGrid; }
    const PrintMatrix &printMatrix() const { return m_printMatrix; }
    // The paper in points, turned to landscape when the grid is landscape.
    QSizeF pageSize() const { return m_pageSize; }
    QRectF frame() const;
    QString jobTitle() const { return m_jobTitle; }
    int pageCount() const { return m_hasGrid ? int(m_printMatrix.pages()) : 0; }
    QRectF rectForPage(int page) const;
    // The scale of the printed map, points per map unit.
    double printScale() const;

    // The printable area of every page (the paper less its 20 mm margins), in points from the
    // page's top-left corner.
    QRectF printableRect() const;
    // Map coordinates to page n's points (from its top-left corner): the scaled map runs on across
    // the printable areas of neighbouring pages.
    QTransform pageTransform(int page) const;
    // The part of the map that page n's printable area shows, in map coordinates.
    QRectF mapRectForPage(int page) const;

    // Draws page n into a painter whose origin is that page's top-left corner.
    void drawPage(QPainter &painter, int page);
    // A page's printable rectangle with the decoration the options ask for.
    static void drawPageBounds(QPainter &painter, const QRectF &rect, quint64 options);

    // Every page of the grid onto a paged device, whose page layout the call sets. The progress
    // hears of each page drawn; a stop it was asked for ends the print after the page being drawn,
    // which then fails as cancelled.
    bool print(QPagedPaintDevice *device, QuorvixError *error, RenderProgress *progress = nullptr);
    // The grid as a PDF document.
    bool writePdf(QIODevice *device, QuorvixError *error, RenderProgress *progress = nullptr);

    // The print job: the pages as a PDF shown in the system's viewer (the print
    // preview), on the calling thread. Answers whether the job ran. A job of more than one page
    // reports its pages to the caller's progress, or to one of its own.
    static bool printMindMapTiled(MindMap *map, bool selectionOnly, quint64 printMode, double tileScale,
                                  int pageFormat, quint64 options, QuorvixError *error = nullptr,
                                  RenderProgress *progress = nullptr);

private:
    std::unique_ptr<MindMapPaintSelection> m_selection;
    quint64 m_printMode;
    double m_tileScale;
    QSizeF m_pageSize;
    quint64 m_options;
    QString m_jobTitle;
    PrintMatrix m_printMatrix;
    bool m_hasGrid = true;
};

} // namespace quorvix

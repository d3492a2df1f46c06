#pragma once

#include <QAbstractScrollArea>
#include <QCache>
#include <QImage>
#include <QList>
#include <QRectF>

#include <memory>

namespace Poppler {
class Document;
}

namespace quorvix {

// Shows the pages of a PDF document, one under the other (or side by side in
// the two-up modes). Pages are rendered when they come into view and kept in a
// small cache, so a long document opens as fast as its first pages.
class PdfPageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // The display modes: one page, pages running on, two pages side by side, two running on.
    enum DisplayMode { SinglePage = 0, SinglePageContinuous = 1, TwoUp = 2, TwoUpContinuous = 3 };

    explicit PdfPageView(QWidget *parent = nullptr);
    ~PdfPageView() override;

    // The document shown (not owned; it must outlive the view or be replaced first).
    void setDocument(Poppler::Document *document);
    Poppler::Document *document() const { return m_document; }
    int pageCount() const { return int(m_pageSizes.size()); }

    // The page shown at the top (0-based), -1 without pages.
    int currentPage() const;
    // Shows page `index` (0-based) from its top, or from `top` points below it.
    void goToPage(int index, double top = -1);

    int displayMode() const { return m_displayMode; }
    void setDisplayMode(int mode);
    bool autoScales() const { return m_autoScales; }
    void setAutoScales(bool on);
    double scaleFactor() const { return m_scale; }
    void setScaleFactor(double scale);

    // How many pages were rendered so far (pages served from the cache do not count).
    int renderedPageCount() const { return m_renderedPages; }

signals:
    void pageChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void relayout();
    void updateScrollBars();
    QImage pageImage(int index, const QSize &pixels);
    int columns() const { return m_displayMode >= TwoUp ? 2 : 1; }
    bool continuous() const {
        return m_displayMode == SinglePageContinuous || m_displayMode == TwoUpContinuous;
    }
    void noteCurrentPage();

    Poppler::Document *m_document = nullptr;
    QList<QSizeF> m_pageSizes; // in points
    QList<QRectF> m_pageRects; // laid out in view pixels at the current scale
    QSizeF m_contentSize;
    int m_displayMode = SinglePageContinuous;
    bool m_autoScales = true;
    double m_scale = 1.0;
    int m_shownPage = 0; // the first page shown in the single-page modes
    int m_lastCurrent = -1;
    int m_renderedPages = 0;
    QCache<quint64, QImage> m_cache;
};

} // namespace quorvix

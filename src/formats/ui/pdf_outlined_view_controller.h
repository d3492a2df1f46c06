#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>

class QSplitter;
class QStandardItemModel;
class QTreeView;
class QItemSelection;

namespace Poppler {
class Document;
class OutlineItem;
} // namespace Poppler

namespace quorvix {

class PdfPageView;

// A window that shows a PDF file with its bookmarks in a sidebar; the base of
// the link picker and the preview window. A file that is not a readable PDF
// (judged by its content) opens as an empty window titled so.
class PdfOutlinedViewController : public QDialog {
    Q_OBJECT
public:
    PdfOutlinedViewController(const QString &fileName, QWidget *parent = nullptr);
    ~PdfOutlinedViewController() override;

    // Whether the file starts like a PDF document (its header, not its name).
    static bool isPdfFile(const QString &path);

    QString fileName() const { return m_fileName; }
    Poppler::Document *document() const { return m_document.get(); }
    // The bookmark sidebar; null when the document has no bookmarks.
    QTreeView *outlineView() const { return m_outlineView; }
    PdfPageView *pdfView() const { return m_pdfView; }
    QSplitter *splitView() const { return m_splitView; }

    // Shows page n (1-based); nothing for numbers outside the document.
    void gotoPageNumber(int pageNumber);
    // The 1-based number of the current page, -1 without one.
    int currentPageNumber() const;
    virtual void updateTitle();

protected:
    void outlineSelectionChanged();

private:
    void buildOutline(const QList<Poppler::OutlineItem> &items, void *parentItem);

    QString m_fileName;
    std::unique_ptr<Poppler::Document> m_document;
    QTreeView *m_outlineView = nullptr;
    QStandardItemModel *m_outlineModel = nullptr;
    PdfPageView *m_pdfView;
    QSplitter *m_splitView;
};

} // namespace quorvix

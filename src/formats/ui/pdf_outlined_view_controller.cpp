/*
 * Loads a PDF through Poppler and shows it beside a tree built from its bookmarks. The constructor
 * does the loading and decides whether there is a sidebar at all; from then on a selected bookmark
 * moves the page view, and the view's pageChanged signal refreshes the title. Page numbers are
 * 1-based in this class and in the tree, but 0-based in the page view and in Poppler's page(), so
 * they are converted at each crossing. The window owns the document and the view only borrows it.
 */
#include "formats/ui/pdf_outlined_view_controller.h"

#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <poppler-qt6.h>

#include "formats/conversions/pdf_converter.h"
#include "formats/ui/pdf_page_view.h"
#include "platform/string_table.h"

namespace quorvix {

namespace {

// The page is stored 1-based, the top in points from the page's upper edge; -1 in either means the
// bookmark gives none.
constexpr int PageRole = Qt::UserRole + 1;
constexpr int TopRole = Qt::UserRole + 2;

} // namespace

bool PdfOutlinedViewController::isPdfFile(const QString &path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    // The header may follow a little leading garbage, as readers allow.
    return file.read(1024).contains("%PDF-");
}

PdfOutlinedViewController::PdfOutlinedViewController(const QString &fileName, QWidget *parent)
    : QDialog(parent), m_fileName(fileName), m_pdfView(new PdfPageView), m_splitView(new QSplitter) {
    quietPoppler();
    if (isPdfFile(fileName)) {
        m_document = Poppler::Document::load(fileName);
        // A document that still needs a password is dropped, so it ends as the same empty window
        // as an unreadable file.
        if (m_document && m_document->isLocked())
            m_document.reset();
        if (m_document) {
            m_document->setRenderHint(Poppler::Document::Antialiasing);
            m_document->setRenderHint(Poppler::Document::TextAntialiasing);
        }
    }
    const QList<Poppler::OutlineItem> outline =
        m_document ? m_document->outline() : QList<Poppler::OutlineItem>();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitView, 1);
    // Without bookmarks the PDF view stands alone.
    if (!outline.isEmpty()) {
        m_outlineModel = new QStandardItemModel(this);
        buildOutline(outline, m_outlineModel->invisibleRootItem());
        m_outlineView = new QTreeView;
        m_outlineView->setModel(m_outlineModel);
        m_outlineView->setHeaderHidden(true);
        m_outlineView->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_outlineView->setSelectionMode(QAbstractItemView::SingleSelection);
        m_outlineView->setLayoutDirection(layoutDirection());
        m_splitView->addWidget(m_outlineView);
        connect(m_outlineView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &PdfOutlinedViewController::outlineSelectionChanged);
    }
    m_splitView->addWidget(m_pdfView);
    // The PDF view was added last, at index 0 or 1 depending on the sidebar, and takes the extra
    // width.
    m_splitView->setStretchFactor(m_splitView->count() - 1, 1);
    if (m_outlineView)
        m_splitView->setSizes({200, 600});
    m_pdfView->setDocument(m_document.get());
    // Connected after setDocument(), so the signal for the first page is missed and updateTitle()
    // is called directly below.
    connect(m_pdfView, &PdfPageView::pageChanged, this, &PdfOutlinedViewController::updateTitle);
    resize(820, 900);
    updateTitle();
}

PdfOutlinedViewController::~PdfOutlinedViewController() {
    // The view is a child widget, deleted by the base class after m_document has already gone. Its
    // borrowed pointer has to be cleared while the document still exists.
    m_pdfView->setDocument(nullptr);
}

void PdfOutlinedViewController::buildOutline(const QList<Poppler::OutlineItem> &items, void *parentItem) {
    auto *parent = static_cast<QStandardItem *>(parentItem);
    for (const Poppler::OutlineItem &item : items) {
        auto *entry = new QStandardItem(item.name());
        int page = -1;
        double top = -1;
        if (const QSharedPointer<const Poppler::LinkDestination> destination = item.destination()) {
            page = destination->pageNumber();
            // The page number is checked before it is used as an index. A top of 0.25 on a page
            // 792 points high is stored as 198.
            if (destination->isChangeTop() && page >= 1 && page <= m_document->numPages()) {
                // Destinations measure from the page's top as a fraction of its height.
                const std::unique_ptr<Poppler::Page> p(m_document->page(page - 1));
                if (p)
                    top = destination->top() * p->pageSizeF().height();
            }
        }
        entry->setData(page, PageRole);
        entry->setData(top, TopRole);
        // The parent item takes ownership of the entry, which then serves as the parent for its
        // own children.
        parent->appendRow(entry);
        if (item.hasChildren())
            buildOutline(item.children(), entry);
    }
}

void PdfOutlinedViewController::outlineSelectionChanged() {
    if (!m_outlineView)
        return;
    const QModelIndexList rows = m_outlineView->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    const int page = rows.first().data(PageRole).toInt();
    // Bookmarks without a page carry -1 and stop here, leaving the view where it is.
    if (page >= 1 && page <= m_pdfView->pageCount())
        m_pdfView->goToPage(page - 1, rows.first().data(TopRole).toDouble());
}

void PdfOutlinedViewController::gotoPageNumber(int pageNumber) {
    if (pageNumber < 1 || !m_document || pageNumber > m_pdfView->pageCount())
        return;
    m_pdfView->goToPage(pageNumber - 1);
}

int PdfOutlinedViewController::currentPageNumber() const {
    const int page = m_pdfView->currentPage();
    return page < 0 ? -1 : page + 1;
}

void PdfOutlinedViewController::updateTitle() {
    if (!m_document) {
        setWindowTitle(localizedString(QStringLiteral("unable_to_open_document")));
        return;
    }
    setWindowTitle(localizedString(QStringLiteral("preview_window_title_page_from_page_range"))
                       .arg(QFileInfo(m_fileName).fileName())
                       .arg(currentPageNumber())
                       .arg(m_pdfView->pageCount()));
}

} // namespace quorvix

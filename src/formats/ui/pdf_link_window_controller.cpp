/*
 * Adds OK and Cancel to the bookmark window and turns the page on show into a link. Each page
 * change refreshes the title and the OK button, and the page is read from the view only after the
 * modal run has ended. The window's geometry is restored on opening and saved in done(), whichever
 * way the dialog finishes.
 */
#include "formats/ui/pdf_link_window_controller.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "formats/ui/modal_panel_controller.h"
#include "formats/ui/pdf_page_view.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"

namespace quorvix {

PdfLinkWindowController::PdfLinkWindowController(const QString &fileName, QWidget *parent)
    : PdfOutlinedViewController(fileName, parent) {
    QDialogButtonBox *buttons = okCancelButtonBox(this, &m_okButton, &m_cancelButton);
    // Relies on the base constructor having installed a QVBoxLayout; the cast does not check it.
    auto *box = static_cast<QVBoxLayout *>(layout());
    auto *row = new QVBoxLayout;
    row->setContentsMargins(12, 8, 12, 12);
    row->addWidget(buttons);
    box->addLayout(row);

    pdfView()->setAutoScales(true);
    pdfView()->setDisplayMode(PdfPageView::SinglePage);
    setModal(true);
    const QByteArray frame = UserDefaults::standardUserDefaults().dataForKey(QLatin1String(FrameKey));
    if (!frame.isEmpty())
        restoreGeometry(frame);
    connect(pdfView(), &PdfPageView::pageChanged, this, &PdfLinkWindowController::updateOkButtonEnabledState);
    // Set once by hand: the first page was reported before the connection above existed, and the
    // base constructor could only run its own updateTitle().
    updateOkButtonEnabledState();
    updateTitle();
}

void PdfLinkWindowController::updateOkButtonEnabledState() {
    m_okButton->setEnabled(currentPageNumber() >= 0);
}

void PdfLinkWindowController::updateTitle() {
    if (!document() || currentPageNumber() < 0) {
        setWindowTitle(localizedString(QStringLiteral("unable_to_open_document")));
        return;
    }
    setWindowTitle(localizedString(QStringLiteral("hyperlink_link_to_page_fmt"))
                       .arg(currentPageNumber())
                       .arg(QFileInfo(fileName()).fileName()));
}

void PdfLinkWindowController::done(int result) {
    UserDefaults::standardUserDefaults().setObject(QLatin1String(FrameKey), saveGeometry());
    PdfOutlinedViewController::done(result);
}

QString PdfLinkWindowController::pdfLinkForFileName(const QString &fileName, const Runner &runner) {
    // A QPointer, because this window may be destroyed while the picker runs.
    QPointer<QWidget> previous = QApplication::activeWindow();
    PdfLinkWindowController window(fileName, previous);
    const int result = runner ? runner(&window) : window.exec();
    window.close();
    QString link;
    // One arg() call fills both places, so a "%2" inside the path stays as it is. Page 3 of
    // /a/b.pdf gives "/a/b.pdf#page=3".
    if (result == QDialog::Accepted && window.currentPageNumber() >= 0)
        link = QStringLiteral("%1#page=%2").arg(fileName, QString::number(window.currentPageNumber()));
    if (previous)
        previous->activateWindow();
    return link;
}

} // namespace quorvix

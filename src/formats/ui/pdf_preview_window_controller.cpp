/*
 * Shows one PDF file and carries the look of the window from one preview to the next. The
 * constructor applies the stored frame, display mode and scale before it goes to the requested
 * page. Closing writes them back and takes the window out of the shared manager. The keys are the
 * same for every file, so the window closed last decides how the next one opens.
 */
#include "formats/ui/pdf_preview_window_controller.h"

#include <QAction>
#include <QCloseEvent>
#include <QMessageBox>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "formats/ui/pdf_page_view.h"
#include "formats/ui/pdf_preview_manager.h"
#include "platform/link_opener.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"

namespace quorvix {

PdfPreviewWindowController::PdfPreviewWindowController(const QString &fileName, int pageNumber,
                                                       QWidget *parent)
    : PdfOutlinedViewController(fileName, parent), m_initialPageNumber(pageNumber), m_toolbar(new QToolBar) {
    // The manager holds this window by a guarded pointer and does not free it, so closing has to.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowMinMaxButtonsHint);
    m_toolbar->setObjectName(QStringLiteral("PdfPreviewToolbar"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolbar->setMovable(false);
    QAction *open = m_toolbar->addAction(style()->standardIcon(QStyle::SP_DialogOpenButton),
                                         localizedString(QStringLiteral("open_in_preview_app")));
    open->setObjectName(QStringLiteral("OpenInPreview"));
    connect(open, &QAction::triggered, this, &PdfPreviewWindowController::openInPreview);
    // Relies on the base class having set a QVBoxLayout. Index 0 puts the toolbar above the rest,
    // and inserting it gives the parentless toolbar its parent.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_toolbar);

    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const QByteArray frame = defaults.dataForKey(QLatin1String(FrameKey));
    if (!frame.isEmpty())
        restoreGeometry(frame);
    // The mode is stored one higher than its value, which leaves 0 to mean that none is stored:
    // mode 2 is saved as 3 and read back as 2.
    const qint64 mode = defaults.integerForKey(QLatin1String(DisplayModeKey));
    if (mode >= 1)
        pdfView()->setDisplayMode(int(mode - 1));
    pdfView()->setAutoScales(defaults.boolForKey(QLatin1String(AutoScaleKey)));
    // A fixed scale matters only with automatic scaling off. Values up to 0.01, zero included, are
    // ignored and the view keeps its own scale.
    if (!pdfView()->autoScales()) {
        const double scale = defaults.doubleForKey(QLatin1String(ScaleFactorKey));
        if (scale > 0.01)
            pdfView()->setScaleFactor(scale);
    }
    gotoPageNumber(pageNumber);
    updateTitle();
}

// A declined opening ends as quietly as a successful one; other outcomes show a message with the
// file's name and wait until it is dismissed.
void PdfPreviewWindowController::openInPreview() {
    const LinkOpener::Result result = LinkOpener::instance().openLocalFile(fileName());
    if (result.opened() || result.outcome == LinkOpener::Outcome::Declined)
        return;
    QMessageBox box(QMessageBox::Information, windowTitle(),
                    localizedString(QStringLiteral("unable_to_open_document")), QMessageBox::Ok, this);
    box.setInformativeText(fileName());
    box.exec();
}

void PdfPreviewWindowController::storeSettings() {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setInteger(QLatin1String(DisplayModeKey), pdfView()->displayMode() + 1);
    defaults.setBool(QLatin1String(AutoScaleKey), pdfView()->autoScales());
    defaults.setDouble(QLatin1String(ScaleFactorKey), pdfView()->scaleFactor());
    defaults.setObject(QLatin1String(FrameKey), saveGeometry());
}

// Leaving the manager before the base class handles the close means that a later link to the same
// file gets a new window instead of one about to be deleted.
void PdfPreviewWindowController::closeEvent(QCloseEvent *event) {
    storeSettings();
    PdfPreviewManager::removeFromSharedManager(this);
    PdfOutlinedViewController::closeEvent(event);
}

} // namespace quorvix

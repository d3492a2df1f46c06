#pragma once

#include "formats/ui/pdf_outlined_view_controller.h"

class QToolBar;

namespace quorvix {

// The preview of a linked PDF at the linked page, with a toolbar button that
// opens the file in the desktop's viewer. Its view settings (display mode,
// automatic scaling, scale) are read when it opens and stored when it closes.
class PdfPreviewWindowController : public PdfOutlinedViewController {
    Q_OBJECT
public:
    static constexpr const char *DisplayModeKey = "PdfPreview.DisplayMode";
    static constexpr const char *AutoScaleKey = "PdfPreview.AutoScale";
    static constexpr const char *ScaleFactorKey = "PdfPreview.ScaleFactor";
    static constexpr const char *FrameKey = "PdfPreviewAutoSaveFrame";

    PdfPreviewWindowController(const QString &fileName, int pageNumber, QWidget *parent = nullptr);

    int initialPageNumber() const { return m_initialPageNumber; }
    QToolBar *toolbar() const { return m_toolbar; }
    // Opens the file in the application the desktop assigns to it, through the checked link opener.
    void openInPreview();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void storeSettings();

    int m_initialPageNumber;
    QToolBar *m_toolbar;
};

} // namespace quorvix

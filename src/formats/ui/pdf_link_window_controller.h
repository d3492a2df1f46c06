#pragma once

#include <functional>

#include "formats/ui/pdf_outlined_view_controller.h"

class QPushButton;

namespace quorvix {

// The link picker: the user pages through a PDF (or picks a bookmark) and
// confirms a page; the answer is the link "path#page=n".
class PdfLinkWindowController : public PdfOutlinedViewController {
    Q_OBJECT
public:
    static constexpr const char *FrameKey = "PdfLinkPanelAutoSaveFrame";

    explicit PdfLinkWindowController(const QString &fileName, QWidget *parent = nullptr);

    // Runs the picker modally; the link to the confirmed page, or empty. Tests
    // hand in a runner that drives the window instead of the modal run.
    using Runner = std::function<int(PdfLinkWindowController *window)>;
    static QString pdfLinkForFileName(const QString &fileName, const Runner &runner = Runner());

    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    void updateOkButtonEnabledState();
    void updateTitle() override;

    void done(int result) override;

private:
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
};

} // namespace quorvix

#pragma once

#include <QDialog>
#include <QPointer>

class QDialogButtonBox;
class QLabel;
class QPushButton;

namespace quorvix {

// The ready-made modal dialog of the option views (export, print, share,
// calendar): an information line at the top (empty without an info text),
// the hosted view 20 points in from the edges, OK and Cancel at the bottom.
// The caller sets the window title, runs it and reads or commits the hosted
// view's settings only when it ended with OK. OK ends the run with 1 (OK),
// Cancel, Escape and the title bar's close button with -1001; the window that
// was active before is active again afterwards.
class ModalPanelController : public QDialog {
    Q_OBJECT
public:
    static constexpr int ResponseOK = 1;
    static constexpr int ResponseAbort = -1001;

    // Takes the view over; `infoText` may be empty.
    explicit ModalPanelController(QWidget *viewController, const QString &infoText = QString(),
                                  QWidget *parent = nullptr);

    // Runs the dialog; true only when OK ended it.
    bool showPanelModal();
    // The run (also for callers that drive QDialog::exec): the earlier active window comes back.
    int exec() override;
    void okButtonClicked();

    QWidget *viewController() const { return m_viewController; }
    QPushButton *okButton() const;
    QPushButton *cancelButton() const;
    QLabel *infoLabel() const { return m_infoLabel; }
    QString infoText() const { return m_infoText; }

    void done(int result) override;
    void reject() override;

private:
    QPointer<QWidget> m_viewController;
    QString m_infoText;
    QLabel *m_infoLabel;
    QDialogButtonBox *m_buttons;
    bool m_modalStopped = false;
};

// OK and Cancel with the program's own titles for a dialog's bottom row: OK
// accepts the dialog, Cancel rejects it.
QDialogButtonBox *okCancelButtonBox(QDialog *dialog, QPushButton **okButton, QPushButton **cancelButton);

} // namespace quorvix

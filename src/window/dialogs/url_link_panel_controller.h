#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace quorvix {

class DiagramLink;
class MindMapProvider;

// The hyperlink dialog: one field for a web address, a local document or a
// page of a PDF, buttons that fill it (document, PDF page, a fixed web
// address), Test, OK, Cancel and Remove Link. In a map whose provider keeps
// linked documents, a checkbox asks to upload (or, for maps on disk, save
// beside the map) the picked local document. Its results: 1 OK, 2 Remove
// Link, below 1 closed in any other way. The frame is remembered under
// "URLLinkPanelFrame".
class URLLinkPanelController : public QDialog {
    Q_OBJECT
public:
    static constexpr int ResultOK = 1;
    static constexpr int ResultRemoveLink = 2;
    static constexpr const char *FrameName = "URLLinkPanelFrame";
    // The address the web button fills in.
    static constexpr const char *DefaultWebAddress = "https://www.example.org/";

    explicit URLLinkPanelController(QWidget *parent = nullptr);
    ~URLLinkPanelController() override;

    // Runs the dialog for the link and the map's provider: on OK the link
    // becomes a web link to the field's text and `uploadToCloud` tells whether
    // the picked document is to be uploaded; on Remove Link the link is
    // cleared; otherwise it is untouched. True for OK and Remove Link. Tests
    // hand in a runner that drives the dialog instead of the modal run; a
    // runner set with setTestRunner() serves calls without one.
    using Runner = std::function<int(URLLinkPanelController *dialog)>;
    static bool selectURLLink(DiagramLink *link, MindMapProvider *provider, bool *uploadToCloud,
                              QWidget *parent = nullptr, const Runner &runner = Runner());
    static void setTestRunner(Runner runner);

    void detectCloudProvider(MindMapProvider *provider);
    void updateProviderTitle(MindMapProvider *provider);
    void selectLink(const DiagramLink *link);
    QString linkValue() const;
    bool hasUploadToCloud() const;
    bool isCloudMap() const { return m_isCloudMap; }
    void updateStatus();

    void okButtonClicked();
    void clearLinkButtonClicked();
    void selectFileClick();
    void selectPdfClick();
    void selectWebClick();
    // Opens the field's link through the checked opener; an alert when it cannot be opened.
    void testLinkClick();

    // How the PDF page is picked (a test hands in its own); empty for a cancelled pick.
    using PdfPagePicker = std::function<QString(const QString &fileName)>;
    void setPdfPagePicker(PdfPagePicker picker) { m_pdfPagePicker = std::move(picker); }
    // How the test alert is shown (tests record it instead).
    using AlertPresenter = std::function<void(const QString &message, const QString &information)>;
    void setAlertPresenter(AlertPresenter presenter) { m_alertPresenter = std::move(presenter); }

    QLineEdit *urlField() const { return m_urlField; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *clearButton() const { return m_clearButton; }
    QPushButton *testButton() const { return m_testButton; }
    QToolButton *fileButton() const { return m_fileButton; }
    QToolButton *webButton() const { return m_webButton; }
    QToolButton *pdfButton() const { return m_pdfButton; }
    QCheckBox *uploadCheck() const { return m_uploadCheck; }
    QLabel *uploadLabel() const { return m_uploadLabel; }
    QLabel *urlLabel() const { return m_urlLabel; }

    void done(int result) override;

protected:
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void saveFrame();
    void pickPdfPage(const QString &fileName);

    QLabel *m_urlLabel;
    QLineEdit *m_urlField;
    QToolButton *m_fileButton;
    QToolButton *m_webButton;
    QToolButton *m_pdfButton;
    QCheckBox *m_uploadCheck;
    QLabel *m_uploadLabel;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
    QPushButton *m_clearButton;
    QPushButton *m_testButton;
    bool m_isCloudMap = false;
    bool m_modalStopped = false;
    bool m_frameRestored = false;
    PdfPagePicker m_pdfPagePicker;
    AlertPresenter m_alertPresenter;
};

} // namespace quorvix

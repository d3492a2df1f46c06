/*
 * Runs the modal dialog that edits a diagram link and writes the outcome back to it.
 * selectURLLink() is the way in: it prepares the dialog for the provider and the link, runs it,
 * and changes the link only after the run has ended. The text field holds the state being edited;
 * the file, PDF and web buttons merely fill it, and updateStatus() derives from it which controls
 * are enabled. OK and Remove Link mark the run as deliberately ended before done(), which turns
 * results without that mark into a value below 1.
 */
#include "window/dialogs/url_link_panel_controller.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "formats/ui/pdf_link_window_controller.h"
#include "model/diagram_link.h"
#include "platform/link_opener.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "store/mind_map_provider.h"
#include "store/object_format.h"
#include "store/protocol_utils.h"
#include "window/kit/view_layout_helpers.h"
#include "window/kit/window_frames.h"
#include "window/kit/window_images.h"

namespace quorvix {

namespace {

// The static inside the function is created on first use and starts as an empty function, which
// selectURLLink() takes as the sign to call exec().
URLLinkPanelController::Runner &testRunner() {
    static URLLinkPanelController::Runner runner;
    return runner;
}

// The desktop theme's icon where the theme has one, else our own picture: an icon of a theme
// without that name is not null, but draws nothing.
QIcon themedIcon(const char *theme, const char *fallback) {
    const QString name = QString::fromLatin1(theme);
    return QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name) : windowImage(QString::fromLatin1(fallback));
}

} // namespace

URLLinkPanelController::URLLinkPanelController(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("urlLinkPanel"));
    setWindowTitle(text("hyperlink_link_document_webpage"));
    setModal(true);

    m_urlLabel = new QLabel(text("web_link_dialog_message"));
    m_urlLabel->setWordWrap(true);
    m_urlField = new QLineEdit;
    m_urlField->setObjectName(QStringLiteral("urlField"));
    m_urlField->setMinimumWidth(360);
    // Builds one of the picture buttons beside the field; the icon comes from the caller because
    // each button has its own fallback picture.
    auto tool = [this](const char *name, const char *tip, QIcon icon) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(text(tip));
        button->setIcon(icon);
        button->setIconSize(QSize(16, 16));
        return button;
    };
    m_fileButton = tool("fileButton", "hyperlink_link_local_doc", themedIcon("folder-open", "folder_open"));
    m_webButton = tool("webButton", "action_link_to_webpage", themedIcon("applications-internet", "ic8_48_globe"));
    m_pdfButton = tool("pdfButton", "hyperlink_link_pdf_bookmark", themedIcon("application-pdf", "pdf_icon_16"));
    // With neither a theme icon nor a picture of our own the button would be blank, so it shows
    // letters instead.
    if (m_pdfButton->icon().isNull())
        m_pdfButton->setText(QStringLiteral("PDF"));
    m_uploadCheck = new QCheckBox(text("image_picker_upload_to_cloud"));
    m_uploadCheck->setObjectName(QStringLiteral("uploadCheck"));
    m_uploadLabel = new QLabel(text("hyperlink_upload_cloud_message"));
    m_uploadLabel->setObjectName(QStringLiteral("uploadLabel"));
    m_uploadLabel->setWordWrap(true);
    m_uploadLabel->setForegroundRole(QPalette::PlaceholderText);
    m_okButton = new QPushButton(text("ok_button_title"));
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(text("cancel_button_title"));
    m_clearButton = new QPushButton(text("action_remove_link"));
    m_testButton = new QPushButton(text("hyperlink_test_link"));

    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(4);
    fieldRow->addWidget(m_urlField, 1);
    fieldRow->addWidget(m_fileButton);
    fieldRow->addWidget(m_pdfButton);
    fieldRow->addWidget(m_webButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(8);
    layout->addWidget(m_urlLabel);
    layout->addLayout(fieldRow);
    layout->addWidget(m_uploadCheck);
    layout->addWidget(m_uploadLabel);
    layout->addSpacing(8);
    layout->addLayout(dialogButtonRow(m_cancelButton, m_okButton, {m_clearButton, m_testButton}));

    // This also covers text set by code, so the buttons that fill the field refresh the controls
    // through the same connection.
    connect(m_urlField, &QLineEdit::textChanged, this, &URLLinkPanelController::updateStatus);
    connect(m_okButton, &QPushButton::clicked, this, &URLLinkPanelController::okButtonClicked);
    connect(m_clearButton, &QPushButton::clicked, this, &URLLinkPanelController::clearLinkButtonClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_testButton, &QPushButton::clicked, this, &URLLinkPanelController::testLinkClick);
    connect(m_fileButton, &QToolButton::clicked, this, &URLLinkPanelController::selectFileClick);
    connect(m_pdfButton, &QToolButton::clicked, this, &URLLinkPanelController::selectPdfClick);
    connect(m_webButton, &QToolButton::clicked, this, &URLLinkPanelController::selectWebClick);
    // The default picker; setPdfPagePicker() replaces it, and pickPdfPage() copes with an empty
    // one.
    m_pdfPagePicker = [](const QString &fileName) { return PdfLinkWindowController::pdfLinkForFileName(fileName); };
    // The field is still empty here and has sent no change signal, so this call gives OK, Test and
    // the checkbox their first, disabled state.
    updateStatus();
}

URLLinkPanelController::~URLLinkPanelController() = default;

void URLLinkPanelController::setTestRunner(Runner runner) {
    testRunner() = std::move(runner);
}

// A null link returns false before any dialog is built. A null provider is allowed and leaves the
// map without upload. The dialog lives on the stack, so a runner must not keep its pointer after
// returning.
bool URLLinkPanelController::selectURLLink(DiagramLink *link, MindMapProvider *provider, bool *uploadToCloud,
                                           QWidget *parent, const Runner &runner) {
    // Cleared first, so the caller reads false after a cancel, Remove Link or a null link,
    // whatever the variable held before.
    if (uploadToCloud)
        *uploadToCloud = false;
    if (!link)
        return false;
    // Guarded, because the window that was active may be deleted while the dialog's event loop
    // runs.
    QPointer<QWidget> keyWindow = QApplication::activeWindow();
    URLLinkPanelController dialog(parent);
    dialog.detectCloudProvider(provider);
    dialog.updateProviderTitle(provider);
    dialog.selectLink(link);
    // The caller's runner comes first, then the one set for tests, and the real modal run only
    // when both are empty.
    const Runner &run = runner ? runner : testRunner();
    const int result = run ? run(&dialog) : dialog.exec();
    // A runner may return without closing the dialog, so it is hidden here before the former
    // window is activated again.
    dialog.hide();
    if (result == ResultRemoveLink) {
        link->clearLink();
    } else if (result == ResultOK) {
        link->linkToURL(dialog.linkValue());
        if (uploadToCloud)
            *uploadToCloud = dialog.hasUploadToCloud();
    }
    if (keyWindow)
        keyWindow->activateWindow();
    // Holds for 1 (OK) and 2 (Remove Link); done() brings every other way of closing to 0 or less.
    return result >= ResultOK;
}

void URLLinkPanelController::detectCloudProvider(MindMapProvider *provider) {
    // A null provider, or one without the document links capability, keeps the upload checkbox
    // disabled whatever the field holds.
    m_isCloudMap = provider && (provider->capabilities() & ProviderCapability::DocumentLinks);
    updateStatus();
}

// Words the checkbox for the place the file would go to. A null provider keeps the constructor's
// caption, which is the same as for a local map.
void URLLinkPanelController::updateProviderTitle(MindMapProvider *provider) {
    if (!provider)
        return;
    switch (provider->type()) {
    case ProviderType::Local:
        m_uploadCheck->setText(text("image_picker_upload_to_cloud"));
        break;
    case ProviderType::Files:
        m_uploadCheck->setText(text("image_picker_save_in_mindmap_directory"));
        // The explanation speaks of the cloud, which does not fit a copy in the map's own
        // directory. Nothing shows the label again, which suits a dialog built anew for each run.
        m_uploadLabel->hide();
        break;
    default:
        m_uploadCheck->setText(stringWithObjectFormat(text("action_upload_to"), {provider->title()}));
        break;
    }
}

void URLLinkPanelController::selectLink(const DiagramLink *link) {
    if (!link)
        return;
    m_urlField->setText(link->linkID());
    // setText() sends no change signal when the text stays the same, for instance an empty link in
    // the empty field, so the state is refreshed explicitly.
    updateStatus();
}

// What the user typed or pasted, without the blanks and line break a copied address may bring.
QString URLLinkPanelController::linkValue() const {
    return m_urlField->text().trimmed();
}

// The map, the enabled state and the tick must all agree, so a tick counts only while the field
// names a file that can be uploaded.
bool URLLinkPanelController::hasUploadToCloud() const {
    return m_isCloudMap && m_uploadCheck->isEnabled() && m_uploadCheck->isChecked();
}

// Safe to call at any time, since it reads the field afresh and keeps nothing between calls. It
// also looks at the disk, so the answer can change for the same text when a file appears or goes
// away.
void URLLinkPanelController::updateStatus() {
    const QString text = linkValue();
    m_okButton->setEnabled(!text.isEmpty());
    m_testButton->setEnabled(!text.isEmpty());
    const QFileInfo file(text);
    const bool uploadable = m_isCloudMap && !text.isEmpty() && !ProtocolUtils::containsProtocol(text) &&
                            file.exists() && file.isFile();
    m_uploadCheck->setEnabled(uploadable);
    // The tick is removed as well as disabled, so that it does not come back by itself when the
    // field later names another file.
    if (!uploadable)
        m_uploadCheck->setChecked(false);
}

void URLLinkPanelController::okButtonClicked() {
    // The button is disabled for an empty field, but this method is public and can be called
    // directly, so the rule is kept here too.
    if (linkValue().isEmpty())
        return;
    // Must be set before done(), which would otherwise lower the result 1 to 0 and make OK look
    // like a cancel.
    m_modalStopped = true;
    done(ResultOK);
}

void URLLinkPanelController::clearLinkButtonClicked() {
    m_modalStopped = true;
    done(ResultRemoveLink);
}

// All ways of closing meet here. With the mark set, 1 or 2 passes through; without it, done(1)
// ends as 0, while reject() gives 0 and a negative result stays as it is.
void URLLinkPanelController::done(int result) {
    // Closing in any other way than OK or Remove Link ends below 1.
    QDialog::done(m_modalStopped ? result : std::min(result, 0));
    // Cleared only after the result was chosen, so that a further run of the same dialog starts
    // without the mark.
    m_modalStopped = false;
}

void URLLinkPanelController::selectFileClick() {
    QFileDialog panel(this, text("action_link_to_document"));
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setLabelText(QFileDialog::Accept, text("doc_link_dialog_link_button"));
    if (panel.exec() == QDialog::Accepted && !panel.selectedFiles().isEmpty())
        m_urlField->setText(panel.selectedFiles().constFirst());
    // Also needed after a cancel or an unchanged path, where the field sends no signal though the
    // files on disk may have changed.
    updateStatus();
}

// Works in two steps: the file dialog chooses the PDF, then pickPdfPage() asks for the page.
// Cancelling either leaves the field alone.
void URLLinkPanelController::selectPdfClick() {
    QFileDialog panel(this, text("select_link_to_pdf_bookmark"));
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setNameFilter(QStringLiteral("PDF (*.pdf)"));
    panel.setLabelText(QFileDialog::Accept, text("action_open"));
    if (panel.exec() == QDialog::Accepted && !panel.selectedFiles().isEmpty())
        pickPdfPage(panel.selectedFiles().constFirst());
    updateStatus();
}

void URLLinkPanelController::pickPdfPage(const QString &fileName) {
    const QString link = m_pdfPagePicker ? m_pdfPagePicker(fileName) : QString();
    // A cancelled page picker leaves the field as it was.
    if (!link.isEmpty())
        m_urlField->setText(link);
}

void URLLinkPanelController::selectWebClick() {
    m_urlField->setText(QString::fromLatin1(DefaultWebAddress));
    updateStatus();
}

// Tries the link without closing the dialog or touching the link being edited. An address that
// cannot be resolved and one that the opener fails to open both end in the same alert.
void URLLinkPanelController::testLinkClick() {
    const QString text = linkValue();
    // A PDF page link is the file with the page as the address's fragment.
    QUrl url;
    // The last # splits the text, so a # in the file name survives: /docs/a#b.pdf#3 gives the file
    // /docs/a#b.pdf and the fragment 3.
    const qsizetype hash = text.lastIndexOf(QLatin1Char('#'));
    // Above 0 rules out both no # (-1) and an empty path before it. The part before it must also
    // be an absolute path to an existing file; otherwise the whole text is resolved as an ordinary
    // link.
    if (hash > 0 && !ProtocolUtils::containsProtocol(text) && QFileInfo(text.left(hash)).isAbsolute() &&
        QFileInfo(text.left(hash)).isFile()) {
        url = QUrl::fromLocalFile(QFileInfo(text.left(hash)).absoluteFilePath());
        url.setFragment(text.mid(hash + 1));
    } else {
        // No host and no existing file resolves to nothing, never to a path
        // relative to the program's working folder.
        url = DiagramLink::resolveURLString(text);
    }
    if (url.isValid() && !url.isEmpty()) {
        const LinkOpener::Result result = url.isLocalFile()
                                              ? LinkOpener::instance().openLocalFile(url.toLocalFile())
                                              : LinkOpener::instance().openUrl(url);
        // A file the user chose not to open when asked is no broken link.
        if (result.opened() || result.outcome == LinkOpener::Outcome::Declined)
            return;
    }
    // The local variable named text hides the function of that name, hence the namespace in front.
    const QString message = quorvix::text("editor_linked_invalid_doc_link");
    const QString information = quorvix::text("cannot_open_linked_document");
    // A presenter replaces the message box entirely, so no nested event loop is started.
    if (m_alertPresenter) {
        m_alertPresenter(message, information);
        return;
    }
    QMessageBox box(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("testLinkAlert"));
    box.setInformativeText(information);
    box.exec();
}

// Applies the stored frame on the first show only; later shows keep the place the dialog has by
// then. The geometry is set before the base class handles the event, because QDialog picks a
// position of its own for a dialog that was not placed yet.
void URLLinkPanelController::showEvent(QShowEvent *event) {
    if (!m_frameRestored) {
        m_frameRestored = true;
        const std::optional<QRect> stored = frameFromString(
            UserDefaults::standardUserDefaults().stringForKey(QString::fromLatin1(FrameName)));
        if (stored)
            setGeometry(frameFittingScreens(*stored));
    }
    QDialog::showEvent(event);
}

void URLLinkPanelController::moveEvent(QMoveEvent *event) {
    QDialog::moveEvent(event);
    // Moves before the first show are not the user's and must not replace the stored frame.
    if (isVisible() && m_frameRestored)
        saveFrame();
}

void URLLinkPanelController::saveFrame() {
    UserDefaults::standardUserDefaults().setString(QString::fromLatin1(FrameName), frameString(geometry()));
}

} // namespace quorvix

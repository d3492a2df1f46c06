/*
 * A file dialog for exports that remembers its last folder, carries an extra options view and can
 * refuse to save. Refusal rests on one flag, set by setAcceptAllowed() and enforced twice:
 * eventFilter() disables the Save button whenever the dialog enables it, and accept() stops the
 * ways in that bypass the button. The folder is stored in done() on acceptance and read back by
 * startFolder() when a panel opens.
 */
#include "formats/ui/export_save_panel.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>

#include "platform/user_defaults.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_storage.h"

namespace quorvix {

namespace {

const QString LastExportFolderKey = QStringLiteral("LastExportFolder");

} // namespace

ExportSavePanel::ExportSavePanel(QWidget *parent, const QString &caption) : QFileDialog(parent, caption) {
    // The later searches for the layout, the button and the name field need Qt's widget dialog; a
    // native one has no such child widgets.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setDirectory(startFolder());
    // Comes after setAcceptMode(), which decides whether the dialog has a Save or an Open button
    // to watch.
    if (QAbstractButton *button = saveButton())
        button->installEventFilter(this);
}

QString ExportSavePanel::startFolder(const QString &mapFolder) {
    const QString last = UserDefaults::standardUserDefaults().stringForKey(LastExportFolderKey);
    // A relative path is passed over, since it would depend on the process's working directory.
    for (const QString &folder : {last, mapFolder})
        if (!folder.isEmpty() && QFileInfo(folder).isAbsolute() && QFileInfo(folder).isDir())
            return folder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void ExportSavePanel::rememberExportFolder(const QString &folder) {
    // Existence isn't checked here, because the folder may vanish before the next export;
    // startFolder() checks it on reading.
    if (!folder.isEmpty() && QFileInfo(folder).isAbsolute())
        UserDefaults::standardUserDefaults().setString(LastExportFolderKey, QDir::cleanPath(folder));
}

void ExportSavePanel::startNearMap(const MindMapStorage *storage) {
    // Only a map of the Files provider has a folder of its own: its id is its file's path.
    const MindMapProvider *provider = storage ? storage->provider() : nullptr;
    // For other providers the path is empty and so not absolute, which leaves startFolder()
    // without a map folder to try.
    const QFileInfo map(provider && provider->type() == ProviderType::Files ? storage->id() : QString());
    setDirectory(startFolder(map.isAbsolute() ? map.absolutePath() : QString()));
}

void ExportSavePanel::done(int result) {
    // Without a selected file value(0) is an empty string, which fails the absolute test, so the
    // remembered folder stays.
    if (result == QDialog::Accepted)
        if (const QString path = selectedFiles().value(0); QFileInfo(path).isAbsolute())
            rememberExportFolder(QFileInfo(path).absolutePath());
    QFileDialog::done(result);
}

void ExportSavePanel::setAccessoryView(QWidget *view) {
    // Setting the same view again must stop here, or the delete below would destroy the view being
    // set.
    if (m_accessory == view)
        return;
    delete m_accessory;
    m_accessory = view;
    if (!view)
        return;
    // The view takes a new last row across all columns, and the layout makes the dialog its
    // parent.
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->addWidget(view, grid->rowCount(), 0, 1, grid->columnCount());
    else if (layout())
        layout()->addWidget(view);
}

QAbstractButton *ExportSavePanel::saveButton() const {
    const auto *box = findChild<QDialogButtonBox *>();
    if (!box)
        return nullptr;
    QAbstractButton *button = box->button(QDialogButtonBox::Save);
    return button ? button : box->button(QDialogButtonBox::Open);
}

QString ExportSavePanel::fileNameText() const {
    // "fileNameEdit" is the object name Qt gives the field in its own dialog.
    const auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    return edit ? edit->text() : QString();
}

void ExportSavePanel::setFileNameText(const QString &name) {
    if (auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        edit->setText(name);
    else
        selectFile(name);
}

void ExportSavePanel::setAcceptAllowed(bool allowed) {
    if (m_acceptAllowed == allowed)
        return;
    // Set before the button is touched: setEnabled() reaches eventFilter() at once, which with the
    // old value would undo the enabling.
    m_acceptAllowed = allowed;
    QAbstractButton *button = saveButton();
    if (!button)
        return;
    // Allowed again: the button follows the name as the panel's own rule has it.
    button->setEnabled(allowed && !fileNameText().isEmpty());
}

void ExportSavePanel::accept() {
    if (!m_acceptAllowed)
        return;
    QFileDialog::accept();
}

bool ExportSavePanel::eventFilter(QObject *watched, QEvent *event) {
    // The panel enables its button whenever the name changes; hold it while saving is refused.
    if (event->type() == QEvent::EnabledChange && !m_acceptAllowed && !m_holdingButton) {
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (button && button == saveButton() && button->isEnabled()) {
            // Disabling the button sends another EnabledChange through this filter before the call
            // returns; the flag keeps that one from being handled here.
            m_holdingButton = true;
            button->setEnabled(false);
            m_holdingButton = false;
        }
    }
    return QFileDialog::eventFilter(watched, event);
}

} // namespace quorvix

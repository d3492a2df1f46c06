/*
 * Puts a question in front of every local file the link opener is asked to confirm, and equips a
 * canvas with its link follower, drop handler and picture commands. installCanvasServices first
 * sees that the shared LinkOpener has its callbacks, then builds the three helpers and moves each
 * into the viewer, which holds them from then on. The editor reaches them as a plain pointer.
 */
#include "canvas/local_file_confirmation.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "canvas/link_follower.h"
#include "canvas/mind_map_drop_handler.h"
#include "canvas/mind_map_viewer.h"
#include "canvas/picture_commands.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "platform/link_opener.h"
#include "platform/string_table.h"

namespace quorvix {

bool confirmOpeningLocalFile(const QString &path, QWidget *parent) {
    QMessageBox box(parent ? parent : QApplication::activeWindow());
    box.setObjectName(QStringLiteral("localFileConfirmation"));
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(localizedString(QStringLiteral("link_confirm_title")));
    // The name comes from a map: shown as text, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(localizedString(QStringLiteral("link_confirm_message")).arg(path));
    QPushButton *open =
        box.addButton(localizedString(QStringLiteral("link_confirm_open")), QMessageBox::AcceptRole);
    QPushButton *show =
        box.addButton(localizedString(QStringLiteral("link_confirm_show")), QMessageBox::ActionRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    open->setObjectName(QStringLiteral("open"));
    show->setObjectName(QStringLiteral("show"));
    // Cancel is both the default and the escape button, so a stray Enter or Esc opens nothing.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Showing the file answers no, because the caller would otherwise open it as well. Only the
    // open button gives true.
    if (box.clickedButton() == show) {
        LinkOpener::instance().revealLocalFile(path);
        return false;
    }
    return box.clickedButton() == open;
}

void installLocalFileConfirmation() {
    LinkOpener &opener = LinkOpener::instance();
    // This runs for each canvas, so a confirmation that is already set is kept. The failure
    // reporter is simply set again, with the same behaviour.
    if (!opener.hasFileConfirmation())
        opener.setFileConfirmation([](const QString &path) { return confirmOpeningLocalFile(path); });
    // A link the desktop took and then could not open is shown over the map.
    opener.setLateFailureReporter([](const QuorvixError &error) {
        FeedbackCenter::feedbackCenter().showEditorNotification(error.description, error.failureReason,
                                                                FeedbackStateError);
    });
}

void installCanvasServices(MindMapViewer *viewer, EditorInterface *editor) {
    // Without a viewer even the shared opener is left untouched.
    if (!viewer)
        return;
    installLocalFileConfirmation();
    auto follower = std::make_unique<LinkFollower>(viewer);
    follower->setEditor(editor);
    viewer->setLinkFollower(std::move(follower));
    auto drops = std::make_unique<MindMapDropHandler>(viewer);
    drops->setEditor(editor);
    viewer->setDropHandler(std::move(drops));
    auto pictures = std::make_unique<PictureCommands>(viewer);
    pictures->setEditor(editor);
    viewer->setPictureCommands(std::move(pictures));
}

} // namespace quorvix

/*
 * Asks the delete question in a message box that holds up the caller until it is answered. Only OK
 * confirms; Cancel, Escape or closing the box all count as no.
 */
#include "app/editor_mind_map_dialogs.h"

#include <QMessageBox>

namespace quorvix {

bool EditorMindMapDialogs::confirmDeletion(MindMap *, const QString &message,
                                           const QString &informativeText) {
    QMessageBox box(QMessageBox::Warning, m_window ? m_window->windowTitle() : QString(), message,
                    QMessageBox::Ok | QMessageBox::Cancel, m_window);
    box.setInformativeText(informativeText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setWindowModality(Qt::WindowModal);
    return box.exec() == QMessageBox::Ok;
}

} // namespace quorvix

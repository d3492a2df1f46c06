/*
 * Turns key presses, focus changes and pastes either into edits of the text or into a request to
 * the owning editor to end the edit with a reason. The editor pointer is tested before each
 * request, because it can be cleared while events still arrive.
 */
#include "canvas/inplace_editor_text_view.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

#include "canvas/inplace_editing_view.h"
#include "model/mind_map_node.h"
#include "platform/pasteboard.h"

namespace quorvix {

InplaceEditorTextView::InplaceEditorTextView(InplaceEditingView *editor)
    : TextViewEx(editor), m_inplaceEditor(editor) {
    setObjectName(QStringLiteral("inplaceEditorTextView"));
    setTabChangesFocus(false);
}

void InplaceEditorTextView::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (m_inplaceEditor)
            m_inplaceEditor->stopEditing(InplaceStopCancel);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        // Only the main Return key without any modifier confirms; the keypad's Enter carries the
        // keypad modifier.
        if (event->key() == Qt::Key_Return && event->modifiers() == Qt::NoModifier) {
            if (m_inplaceEditor)
                m_inplaceEditor->stopEditing(InplaceStopReturn);
            return;
        }
        // Shift with Return and the keypad's Enter end up here. The base class does not see either
        // key.
        textCursor().insertBlock();
        return;
    }
    TextViewEx::keyPressEvent(event);
}

void InplaceEditorTextView::focusOutEvent(QFocusEvent *event) {
    // Runs before the reason is looked at, so the base class handles focus changes that keep the
    // edit open too.
    TextViewEx::focusOutEvent(event);
    // The view's own menus and a window switch keep the edit open.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    if (m_inplaceEditor)
        m_inplaceEditor->stopEditing(InplaceStopFocusLost);
}

void InplaceEditorTextView::insertFromMimeData(const QMimeData *source) {
    // Measured before validation, so an oversized text is dropped whole, not cut.
    if (!source || isReadOnly() || !source->hasText() || source->text().size() > Pasteboard::maximumDataSize)
        return;
    const QString text = MindMapNode::validateNodeText(source->text());
    if (text.isEmpty())
        return;
    textCursor().insertText(text);
}

} // namespace quorvix

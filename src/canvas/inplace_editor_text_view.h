#pragma once

#include "canvas/text_view_ex.h"

namespace quorvix {

class InplaceEditingView;

// The text view of the in-place editor: Escape cancels the edit, Return
// alone confirms it, losing the focus commits it, and a paste inserts plain
// text only. Return with Shift, Control, Alt, Meta or on the keypad is an
// ordinary line break (Qt does not report Caps Lock, which is ignored).
class InplaceEditorTextView : public TextViewEx {
    Q_OBJECT
public:
    explicit InplaceEditorTextView(InplaceEditingView *editor);
    InplaceEditingView *inplaceEditor() const { return m_inplaceEditor; }
    // Cuts the view off from its editor, so that late events reach nobody.
    void dropEditor() { m_inplaceEditor = nullptr; }
    // Joins the view to its editor again when the editor is reused.
    void attachEditor(InplaceEditingView *editor) { m_inplaceEditor = editor; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    InplaceEditingView *m_inplaceEditor;
};

} // namespace quorvix

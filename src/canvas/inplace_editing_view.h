#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include "base/font_style.h"
#include "base/mind_map_types.h"
#include "base/value_sets.h"
#include "canvas/inplace_editor_text_view.h"

namespace quorvix {

class InplaceEditorBorder;

class MindMapElement;

// Why an edit ends.
enum InplaceStopReason : int {
    InplaceStopCancel = 0,    // Escape
    InplaceStopFocusLost = 1, // the focus left the editor, or the edit was ended from outside
    InplaceStopReturn = 2,    // Return without modifiers
};

// What the editor view needs of its owner (the editing canvas).
class InplaceEditorDelegate {
public:
    virtual ~InplaceEditorDelegate() = default;
    virtual void stopEditing(int reason) = 0;
    virtual QPointF mapToViewSpace(const QPointF &mapPoint) const = 0;
};

// The look of the element being edited.
struct InplaceEditingData {
    TextAlignment alignment = AlignCenter;
    QFont font;
    FontStyle fontStyle = FontStyle(0);
    QColor textColor;
    QColor fillColor;
    QColor strokeColor;
};

// The small editor over a topic or free text: its text in the element's own
// font (scaled to the canvas), colours and alignment, in a rounded frame
// sized to the text. Typing is undone inside the view's own document, never
// on the map.
class InplaceEditingView : public QWidget {
    Q_OBJECT
public:
    InplaceEditingView(InplaceEditorDelegate *delegate, MindMapElement *element, double scale,
                       QWidget *parent = nullptr);
    ~InplaceEditingView() override;

    static InplaceEditingData editingDataForElement(MindMapElement *element);

    // Takes the view, hidden after an earlier edit, for another element: the element's text,
    // look and scale, and nothing of the earlier edit (its text, caret, typing undo, scrolling).
    void reuse(InplaceEditorDelegate *delegate, MindMapElement *element, double scale);

    InplaceEditorTextView *textView() const { return m_textView; }
    InplaceEditorBorder *border() const { return m_border; }
    const InplaceEditingData &editingData() const { return m_editingData; }
    double scale() const { return m_scale; }
    QPointF elementCenter() const { return m_elementCenter; }
    InplaceEditorDelegate *delegate() const { return m_delegate; }
    void dropDelegate() { m_delegate = nullptr; }

    // The edited text as markup (plain when no markup is needed) and its format.
    QString elementText(TextFormat *format) const;
    void textDidChange();
    void adjustFrameToText();
    void stopEditing(int reason);
    // The margin between the frame and the text.
    int margin() const;

protected:
    bool event(QEvent *event) override;

private:
    void loadElement(MindMapElement *element, double scale);

    InplaceEditorDelegate *m_delegate;
    InplaceEditorBorder *m_border;
    QPointer<InplaceEditorTextView> m_textView;
    double m_scale;
    QPointF m_elementCenter;
    InplaceEditingData m_editingData;
    bool m_loading = false;
};

} // namespace quorvix

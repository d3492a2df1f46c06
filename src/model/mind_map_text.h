#pragma once

#include <QSizeF>

#include "model/contained_element.h"
#include "styles/text_style.h"

#include <memory>

namespace quorvix {

// A free text label pinned to a topic or a line.
class MindMapText : public ContainedElement {
public:
    explicit MindMapText(CompositeElement *container);

    ElementType elementType() const override { return ElementTypeText; }
    QRectF bounds() override;
    bool isEditing() const override { return m_editingState > 1; }

    const QString &text() const { return m_text; }
    TextFormat textFormat() const { return m_textFormat; }
    void setText(const QString &text, TextFormat format);
    bool isEmpty() const { return m_text.isEmpty(); }
    int editingState() const { return m_editingState; }
    void setEditingState(int state) { m_editingState = state; }
    QSizeF size() const { return m_size; }
    void setSize(const QSizeF &size) { m_size = size; }
    virtual void textStyleChanged() {}

    // ---- stored with the map ----
    // The free text's own style, inheriting from the map style's free-text style; made on first use.
    TextStyle *style();

private:
    QString m_text = QStringLiteral("");
    TextFormat m_textFormat = TextFormatMarkdown;
    int m_editingState = 0;
    QSizeF m_size{24, 24};
    std::shared_ptr<TextStyle> m_style;
};

} // namespace quorvix

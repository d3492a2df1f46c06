#pragma once

#include <QFont>
#include <QSizeF>

#include <memory>
#include <optional>

#include "base/attributed_string.h"
#include "model/contained_element.h"
#include "model/word_wrappable_element.h"
#include "styles/element_style.h"

namespace quorvix {

class TextStyle;
class WordWrapState;

// A free text label pinned to a topic or a line: a short text in one of the three
// text formats with its own style, measured and sized by itself, editable in place
// and wrappable like a topic's text.
class MindMapText : public ContainedElement, public ElementStyleListener, public WordWrappableElement {
public:
    // Pending revalidation bits.
    enum : quint64 { UpdateText = 1, UpdateFont = 2 };
    // The smallest box of a label.
    static constexpr double cMinimumBoxSide = 24.0;

    explicit MindMapText(CompositeElement *container);
    ~MindMapText() override;

    ElementType elementType() const override { return ElementTypeText; }
    // The box (text plus padding) centred on the label's location.
    QRectF bounds() override;
    // The measured text centred on the label's location.
    QRectF textBounds() const;
    bool isEditing() const override { return m_editingState == 2 || m_editingState == 3; }

    // ---- text ----
    QString text() const override { return m_text; }
    TextFormat textFormat() const { return m_textFormat; }
    // Stores the trimmed, normalised text; nothing when text and format are unchanged.
    void setText(const QString &text, TextFormat format);
    // The characters the label shows, without the markup of its format.
    QString textAsPlainText() const;
    const AttributedString &displayText() const { return m_displayText; }
    // The alignment the display text is drawn with.
    Qt::Alignment displayAlignment() const { return m_displayAlignment; }
    // No characters to show.
    bool isEmpty() const { return m_displayText.isEmpty(); }
    int editingState() const { return m_editingState; }
    void setEditingState(int state);

    // ---- font and size ----
    const std::optional<QFont> &font() const { return m_font; }
    void setFont(const std::optional<QFont> &font);
    FontStyle fontEffects() const;
    FontStyle getFontStyle() const;
    double getFontSize() const;
    QSizeF minTextSize() const override { return m_minSize; }
    void setMinSize(const QSizeF &size);
    QSizeF textSize() const override { return m_textSize; }
    QSizeF size() const { return m_size; }
    void setSize(const QSizeF &size) { m_size = size; }

    // ---- derived state ----
    quint64 updateState() const { return m_updateState; }
    void includeTextUpdateState(quint64 bits);
    // Rebuilds the display text, measures it and sizes the box.
    void validateState() override;
    bool needsValidation() const override { return m_updateState != 0; }
    // The measured size of a formatted text in the label's font.
    virtual QSizeF calcAttributedStringSize(const AttributedString &text) const;

    // ---- style ----
    TextStyle *style() const { return m_style.get(); }
    void styleChanged(ElementStyle *style) override;
    // The map's text styles changed.
    virtual void textStyleChanged();
    Color resolvedFillColor() const;
    Color resolvedTextColor() const;
    void setColor(const Color &color) override;
    void applyPreset(ElementStyle *preset) override;
    void clearStyleCustomization() override;
    void clearStyleCustomizationAspects(quint64 customizedProps) override;
    // Copies the own style with the resolved text colour and, when the style has no
    // font of its own, the actual font's traits and size.
    void assignToStyle(TextStyle *target) const;

    // ---- word wrap ----
    QSizeF calcTextSize(const QString &text) override;
    void applyWrappedText(const QString &text) override;
    bool isWordWrapping() const override { return m_wrapState != nullptr; }
    void wordWrappingStarted();
    void wordWrappingEnded();
    virtual void setWrapWidth(qint64 width);
    qint64 maxWrapWidth() const;
    qint64 minWrapWidth() const;
    // Wraps a label that was typed as one long line; with `force` also the labels
    // the wrap command is given.
    void applyDefaultWrap(bool force = false);

    // ---- stored with the map ----
    // The free text's own style, inheriting from the map style's free-text style; made on first use.
    TextStyle *style();

private:
    std::shared_ptr<TextStyle> m_style;
    quint64 m_updateState = 0;
    bool m_validatingState = false;
    std::optional<QFont> m_font;
    QSizeF m_minSize{0, 0};
    QSizeF m_size{cMinimumBoxSide, cMinimumBoxSide};
    QSizeF m_textSize{0, 0};
    int m_editingState = 0;
    QString m_text = QStringLiteral("");
    AttributedString m_displayText;
    Qt::Alignment m_displayAlignment = Qt::AlignHCenter;
    std::unique_ptr<WordWrapState> m_wrapState;
    TextFormat m_textFormat = TextFormatMarkdown;
};

} // namespace quorvix

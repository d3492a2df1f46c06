#pragma once

#include <QFont>
#include <QTextEdit>

#include <functional>
#include <optional>

#include "base/font_style.h"

class QMenu;
class QMimeData;

namespace quorvix {

class SpellingHighlighter;

// The program's rich text view: a grey placeholder while it is empty and
// unfocused, a paste that keeps only the text styles the rich-text markup can
// store, commands that toggle bold, italic, underline, strike-through,
// superscript and subscript on the selection, removing formatting back to a
// base font, changing the size of the whole text, and the application-wide
// spelling options. Pasted HTML is outside input: the view loads no resources
// and takes nothing above the pasteboard's size cap.
class TextViewEx : public QTextEdit {
    Q_OBJECT
public:
    explicit TextViewEx(QWidget *parent = nullptr);
    ~TextViewEx() override;

    QString placeholder() const { return m_placeholder; }
    void setPlaceholder(const QString &placeholder);
    const std::optional<QFont> &baseFont() const { return m_baseFont; }
    void setBaseFont(const std::optional<QFont> &font);
    FontStyle baseFontEffects() const { return m_baseFontEffects; }
    void setBaseFontEffects(FontStyle effects) { m_baseFontEffects = effects; }

    // The formatting commands; each acts on every non-empty selected range and is one undo step
    // of the view's own document.
    void toggleBoldFontStyle() { toggleSelectionTrait(FormatTrait::Bold); }
    void toggleItalicFontStyle() { toggleSelectionTrait(FormatTrait::Italic); }
    void toggleStrikeThroughFontStyle() { toggleSelectionTrait(FormatTrait::StrikeThrough); }
    void toggleUnderlineFontStyle() { toggleSelectionTrait(FormatTrait::Underline); }
    void toggleSuperscriptFontStyle() { toggleSelectionTrait(FormatTrait::Superscript); }
    void toggleSubscriptFontStyle() { toggleSelectionTrait(FormatTrait::Subscript); }
    void applyTextColor(const QColor &color);
    void removeFormatting(const QFont &font, FontStyle baseEffects);
    void removeFormatting();
    // Points; 0 or less means the default size of text in controls.
    void changeBaseFontSize(double size);
    // Whether a command of this view is enabled ("toggleBoldFontStyle:" and so on).
    bool validateUserInterfaceItem(const QString &action) const;

    // The platform's spelling menu commands: this view flips first, then every view follows.
    void toggleContinuousSpellChecking();
    void toggleAutomaticSpellingCorrection();
    void toggleGrammarChecking();
    bool continuousSpellCheckingEnabled() const { return m_continuous; }
    bool automaticSpellingCorrectionEnabled() const { return m_correction; }
    bool grammarCheckingEnabled() const { return m_grammar; }
    // Set by the shared options.
    void applySpellingOptions(bool continuous, bool correction, bool grammar);
    SpellingHighlighter *spellingHighlighter() const { return m_highlighter; }

    // Rich paste: the source's text with only the six styles, in this view's font and the
    // standard text colour. Answers whether anything was inserted.
    bool pasteRich(const QMimeData *source);

    // Adds the owner's items to the view's context menu before it opens.
    void setContextMenuExtender(std::function<void(QMenu *)> extender) {
        m_menuExtender = std::move(extender);
    }

    // Nothing is ever loaded for a document of this view (images, style sheets of pasted HTML).
    QVariant loadResource(int type, const QUrl &name) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

    bool isRich() const { return acceptRichText(); }

private:
    std::function<void(QMenu *)> m_menuExtender;
    enum class FormatTrait { Bold, Italic, Underline, StrikeThrough, Superscript, Subscript };
    // Turns the trait of the selection on, or off where its first character has it.
    void toggleSelectionTrait(FormatTrait trait);

    QString m_placeholder;
    std::optional<QFont> m_baseFont;
    FontStyle m_baseFontEffects = FontStyle(0);
    SpellingHighlighter *m_highlighter = nullptr;
    bool m_continuous = false;
    bool m_correction = false;
    bool m_grammar = false;
};

} // namespace quorvix

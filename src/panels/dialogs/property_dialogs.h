#pragma once

#include <QDialog>
#include <QFont>
#include <QPointer>

#include <optional>

#include "base/font_style.h"
#include "base/mind_map_types.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace quorvix {

class MindMapNode;
class MindMapText;
class NodeStyleFrame;
class TextStyleFrame;
class TextViewEx;

// What the three property dialogs share: OK ends the run with 1, Cancel and
// closing the window any other way with -1001; the zoom button is off.
class PropertyDialogBase : public QDialog {
    Q_OBJECT
public:
    static constexpr int ResponseOK = 1;
    static constexpr int ResponseClosed = -1001;

    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    void okButtonClicked() { done(ResponseOK); }
    void reject() override { done(ResponseClosed); }

    // Runs a dialog modally; the window that was active before is active again
    // afterwards. Answers the modal result.
    static int runModal(QDialog *dialog, QWidget *previous);

protected:
    explicit PropertyDialogBase(QWidget *parent);
    // OK and Cancel at the bottom of `layout`'s owner.
    QLayout *makeButtonRow();
    // A text view made plain (control font, no substitutions) with its object name; loading makes
    // it rich.
    TextViewEx *makeTextView(const char *name);
    // The texts' page and the style page (the explanation above the frame) as tabs over the
    // button row; the dialog is at least `minimum` large. Answers the tabs.
    QTabWidget *layOutTabs(QWidget *texts, const QString &textsTitle, QLabel *styleLabel, QWidget *frame,
                           QSize minimum);
    // Shows an element's text in `view`, rich, in the element's font at the control font's size.
    void showElementText(TextViewEx *view, const QString &text, TextFormat format,
                         const std::optional<QFont> &font, FontStyle effects);
    // A topic's text and note views under their captions.
    struct TopicTextViews {
        QLabel *textLabel;
        TextViewEx *textMemo;
        QLabel *noteLabel;
        TextViewEx *noteMemo;
    };
    // The views added to `layout`, the note's view taller than the text's.
    TopicTextViews addTopicTextViews(QVBoxLayout *layout);
    // A topic's text and its note.
    void showTopicTexts(const TopicTextViews &views, const MindMapNode *node);

private:
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
    bool m_rtfText = false;
    QFont m_baseFont;
    FontStyle m_baseEffects = 0;
};

// The text view's base font for an element: its font family at the size of the
// control font.
QFont propertyDialogBaseFont(const std::optional<QFont> &elementFont);

// A topic's text and note on the first tab, its style on the second. OK applies
// both as one undo step named after the dialog.
class NodePropertiesPanelController : public PropertyDialogBase {
    Q_OBJECT
public:
    explicit NodePropertiesPanelController(QWidget *parent = nullptr);

    // Runs the dialog for the topic; true when it ended with OK.
    static bool editNodeProperties(MindMapNode *node);

    void loadNodeProperties(MindMapNode *node);
    void applyNodeProperties(MindMapNode *node);

    TextViewEx *textMemo() const { return m_texts.textMemo; }
    TextViewEx *noteMemo() const { return m_texts.noteMemo; }
    QLabel *textLabel() const { return m_texts.textLabel; }
    QLabel *noteLabel() const { return m_texts.noteLabel; }
    QLabel *styleLabel() const { return m_styleLabel; }
    QTabWidget *tabView() const { return m_tabView; }
    NodeStyleFrame *nodeStyleFrame() const { return m_nodeStyleFrame; }
    bool modified() const { return m_modified; }

private:
    NodeStyleFrame *m_nodeStyleFrame;
    bool m_loading = false;
    bool m_modified = false;
    MindMapNode *m_node = nullptr;
    TopicTextViews m_texts;
    QLabel *m_styleLabel;
    QTabWidget *m_tabView;
};

// A topic's text and note without a style tab; for a read-only map it only shows them.
class NotePanelController : public PropertyDialogBase {
    Q_OBJECT
public:
    explicit NotePanelController(QWidget *parent = nullptr);

    static bool editNodeProperties(MindMapNode *node);

    void loadNodeProperties(MindMapNode *node);
    void applyNodeProperties(MindMapNode *node);

    TextViewEx *textMemo() const { return m_texts.textMemo; }
    TextViewEx *noteMemo() const { return m_texts.noteMemo; }
    bool readOnly() const { return m_readOnly; }

private:
    TopicTextViews m_texts;
    bool m_readOnly = false;
};

// A label's text on the first tab, its style on the second.
class TextPanelController : public PropertyDialogBase {
    Q_OBJECT
public:
    explicit TextPanelController(QWidget *parent = nullptr);

    static bool editTextProperties(MindMapText *text);

    void loadTextProperties(MindMapText *text);
    void applyTextProperties(MindMapText *text);

    TextViewEx *textMemo() const { return m_textMemo; }
    QLabel *styleLabel() const { return m_styleLabel; }
    QTabWidget *tabView() const { return m_tabView; }
    TextStyleFrame *textStyleFrame() const { return m_textStyleFrame; }

private:
    TextViewEx *m_textMemo;
    QLabel *m_styleLabel;
    QTabWidget *m_tabView;
    TextStyleFrame *m_textStyleFrame;
    bool m_loading = false;
};

} // namespace quorvix

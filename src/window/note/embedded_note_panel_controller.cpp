/*
 * Shows a topic's note in a text view and writes typed changes back to that topic. Loading parses
 * the stored note into attributed text and puts it in the view's document; committing turns the
 * document into markup and stores it. Two counters keep these paths apart: m_loading stops the
 * panel's own changes to the text from counting as typing, and m_locked stops a commit from
 * reloading the note it is storing. A commit needs m_modified set and the panel shown, enabled and
 * writable, so it has to run before the panel is hidden, disabled or given another topic.
 */
#include "window/note/embedded_note_panel_controller.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QTextDocument>
#include <QVBoxLayout>

#include "canvas/plain_text_view.h"
#include "canvas/text_storage_converter.h"
#include "canvas/text_view_ex.h"
#include "model/markdown_span_parser.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/rich_text_span_parser.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "store/editor_interface.h"
#include "window/kit/editing_pane.h"
#include "window/kit/scoped_raise.h"

namespace quorvix {

const QString EmbeddedNotePanelController::FontSizeKey = QStringLiteral("Note.FontSize");

// A stored size is held to 0 to 72, so 100 becomes 72 and -3 becomes 0; 0 stands for the
// application font's own size. The panel starts hidden and disabled, so the view stays read-only
// until setHidden(false) finds a selected topic to load.
EmbeddedNotePanelController::EmbeddedNotePanelController(EmbeddedNotePanelControllerDelegate *delegate)
    : m_delegate(delegate), m_darkMode(isApplicationPaletteDark()),
      m_fontSize(
          int(std::clamp<qint64>(UserDefaults::standardUserDefaults().integerForKey(FontSizeKey), 0, 72))) {
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("embeddedNotePanel"));
    auto *layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(0, 0, 0, 0);
    m_noteMemo = new TextViewEx(m_view);
    m_noteMemo->setObjectName(QStringLiteral("noteMemo"));
    initializeAsPlainText(m_noteMemo, m_fontSize);
    m_noteMemo->document()->setDocumentMargin(4);
    m_noteMemo->setReadOnly(true);
    m_noteMemo->setPlaceholder(localizedString(QStringLiteral("note_caption")));
    m_noteMemo->setBaseFont(noteFont());
    m_noteMemo->setBaseFontEffects(FontStyle(0));
    m_noteMemo->installEventFilter(this);
    m_noteMemo->setContextMenuExtender([this](QMenu *menu) { addFontSizeMenu(menu); });
    // The signal also fires when the code replaces or restyles the text. Only changes made while
    // m_loading is 0 count as typing; otherwise merely showing a note would leave an edit to
    // commit.
    connect(m_noteMemo, &QTextEdit::textChanged, this, [this] {
        if (m_loading == 0)
            m_modified = true;
    });
    layout->addWidget(m_noteMemo);
    // Another appearance: the note takes the base colour of its palette.
    followApplicationPalette(m_noteMemo, this, [this] {
        m_darkMode = isApplicationPaletteDark();
        updateNoteMemoState();
    });
    updateNoteMemoState();
}

EmbeddedNotePanelController::~EmbeddedNotePanelController() {
    // The pointer is null if the view went first. If the view is still there, its menu extender
    // holds a lambda that captures this controller and is no Qt connection, so it has to be
    // cleared by hand.
    if (m_noteMemo) {
        m_noteMemo->removeEventFilter(this);
        m_noteMemo->setContextMenuExtender(nullptr);
        disconnect(m_noteMemo, nullptr, this, nullptr);
    }
}

QFont EmbeddedNotePanelController::noteFont() const {
    QFont font = QApplication::font();
    if (m_fontSize > 0)
        font.setPointSize(m_fontSize);
    return font;
}

QWidget *EmbeddedNotePanelController::firstResponder() {
    return m_noteMemo;
}

// ---- states ----

void EmbeddedNotePanelController::setReadOnly(bool readOnly) {
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    updateNoteMemoState();
}

void EmbeddedNotePanelController::setEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    updateNoteMemoState();
}

void EmbeddedNotePanelController::setHidden(bool hidden) {
    if (hidden == m_hidden)
        return;
    if (hidden) {
        // A typed note is written before the view is emptied.
        commitFocusedNote();
        m_hidden = true;
        dropSelection();
    } else {
        // The flag is cleared first because afterChangingSelection does nothing while hidden.
        // Selection changes it ignored in the meantime are caught up here from the map's current
        // selection.
        m_hidden = false;
        MindMap *map = m_delegate ? m_delegate->getActiveMindMap() : nullptr;
        afterChangingSelection(map ? map->selectedElement() : nullptr);
    }
    updateNoteMemoState();
}

void EmbeddedNotePanelController::windowWillClose() {
    commitFocusedNote();
}

// The pending text is taken to belong to the map's focused element. Without a delegate or a map
// nothing is written and m_modified stays set.
void EmbeddedNotePanelController::commitFocusedNote() {
    MindMap *map = m_delegate ? m_delegate->getActiveMindMap() : nullptr;
    if (map)
        beforeChangingSelection(map->focusedElement());
}

void EmbeddedNotePanelController::updateNoteMemoState() {
    if (!m_noteMemo)
        return;
    // Typing needs all three conditions: enabled, shown and not read-only. The background below
    // does not depend on m_hidden.
    m_noteMemo->setReadOnly(!(m_enabled && !m_hidden && !m_readOnly));
    setEditingPaneBackground(m_noteMemo, m_enabled, m_readOnly, m_darkMode);
}

void EmbeddedNotePanelController::clearNoteUndo() {
    if (m_noteMemo)
        m_noteMemo->document()->clearUndoRedoStacks();
}

// ---- the map's calls ----

void EmbeddedNotePanelController::beforeChangingSelection(MindMapElement *element) {
    if (!m_noteMemo || !m_modified || !m_enabled || m_readOnly || m_hidden || !element ||
        element->elementType() != ElementTypeNode)
        return;
    // Cleared before the note is stored, so a second commit arriving during the calls below finds
    // nothing pending and returns.
    m_modified = false;
    auto *node = static_cast<MindMapNode *>(element);
    const AttributedString edited = TextStorageConverter::attributedString(m_noteMemo->document());
    // Set by the conversion, this picks the stored format, which loadNoteFromNode later uses to
    // choose between the markup and the plain text parser.
    bool plain = false;
    const QString markup =
        RichTextSpanParser::attributedStringToMarkup(edited, std::nullopt, FontStyle(0), &plain);
    MindMap *map = node->mindMap();
    {
        // While this is raised attributeChanged returns at once. A reload here would replace the
        // text being edited and clear its typing history. The undo step is prepared before setNote
        // so that it precedes the change.
        ScopedRaise locked(m_locked);
        if (map)
            map->prepareUndoableOperation(QStringLiteral("action_edit_note"));
        node->setNote(markup, plain ? TextFormatPlain : TextFormatRich);
    }
    m_modified = false;
}

void EmbeddedNotePanelController::afterChangingSelection(MindMapElement *element) {
    if (!m_noteMemo || m_hidden)
        return;
    m_modified = false;
    {
        ScopedRaise loading(m_loading);
        if (element && element->elementType() == ElementTypeNode) {
            loadNoteFromNode(static_cast<MindMapNode *>(element));
        } else {
            setPlainTextString(m_noteMemo, QString(), m_fontSize);
            setEnabled(false);
        }
        // Cleared after the new text is in, so that undo in the view cannot bring back the
        // previous topic's note.
        clearNoteUndo();
    }
    m_modified = false;
}

// Unlike afterChangingSelection this also works while hidden, which setHidden relies on. A pending
// edit is discarded, not written, so a caller that wants to keep it must commit first.
void EmbeddedNotePanelController::dropSelection() {
    if (!m_noteMemo)
        return;
    {
        ScopedRaise loading(m_loading);
        m_noteMemo->setAcceptRichText(false);
        setPlainTextString(m_noteMemo, QString(), m_fontSize);
    }
    m_modified = false;
    setEnabled(false);
    clearNoteUndo();
}

void EmbeddedNotePanelController::attributeChanged(MindMapElement *element, quint64 attribute) {
    if (attribute != 0 || m_hidden || m_locked > 0 || !element || element->elementType() != ElementTypeNode)
        return;
    {
        ScopedRaise loading(m_loading);
        loadNoteFromNode(static_cast<MindMapNode *>(element));
    }
    m_modified = false;
    clearNoteUndo();
}

void EmbeddedNotePanelController::loadNoteFromNode(MindMapNode *node) {
    if (!m_noteMemo || !node)
        return;
    // Callers may have raised the counter already; being a count, it nests, and typing is tracked
    // again only when the outermost scope ends.
    ScopedRaise loading(m_loading);
    const QFont font = noteFont();
    // dropSelection turns rich text off, so each load turns it on again.
    m_noteMemo->setAcceptRichText(true);
    m_noteMemo->setCurrentFont(font);
    const Color textColor = Color::fromQColor(QApplication::palette().color(QPalette::Text));
    const AttributedString note =
        node->noteFormat() == TextFormatRich
            ? RichTextSpanParser::markupToAttributedString(node->note(), font, FontStyle(0), textColor)
            : MarkdownSpanParser::plainTextAsAttributedString(node->note(), font, FontStyle(0), textColor);
    TextStorageConverter::setContent(m_noteMemo->document(), note, font,
                                     QApplication::palette().color(QPalette::Text));
    setEnabled(true);
}

// ---- typing and the view ----

void EmbeddedNotePanelController::textDidEndEditing() {
    if (m_loading > 0 || m_hidden || !m_noteMemo)
        return;
    QWidget *window = m_noteMemo->window();
    EditorInterface *document = m_delegate && window ? m_delegate->editorInterface() : nullptr;
    if (document)
        document->commitModelessEditors();
}

bool EmbeddedNotePanelController::eventFilter(QObject *watched, QEvent *event) {
    // The view also loses the focus while it is being destroyed with its window, when it is no
    // text view any more and its text is gone: the window committed the note when it closed, so
    // only a whole view's focus loss commits. The object is asked what it is before it is compared
    // with the view, so a view half destroyed is never cast.
    if (event->type() == QEvent::FocusOut) {
        auto *view = qobject_cast<TextViewEx *>(watched);
        if (view && view == m_noteMemo)
            textDidEndEditing();
    }
    return QObject::eventFilter(watched, event);
}

void EmbeddedNotePanelController::addFontSizeMenu(QMenu *menu) {
    if (!menu || !m_enabled || m_readOnly)
        return;
    menu->addSeparator();
    QMenu *sizes = menu->addMenu(localizedString(QStringLiteral("font_size_title")));
    sizes->setObjectName(QStringLiteral("noteFontSizeMenu"));
    auto add = [this, sizes](const QString &title, int tag) {
        QAction *item = sizes->addAction(title);
        item->setData(tag);
        item->setCheckable(true);
        // A size outside the list, such as a stored 17, leaves every entry unchecked.
        item->setChecked(tag == m_fontSize);
        connect(item, &QAction::triggered, this, [this, tag] { changeNoteFontSize(tag); });
    };
    add(localizedString(QStringLiteral("node_style_dialog_default_font")), 0);
    for (int size : {9, 10, 11, 12, 13, 14, 15, 16, 18, 20})
        add(QChar(0x200E) + QString::number(size), size);
}

void EmbeddedNotePanelController::changeNoteFontSize(int size) {
    // Set before noteFont() is called below, which reads it. The choice is stored even when the
    // view is already gone.
    m_fontSize = std::max(0, size);
    UserDefaults::standardUserDefaults().setInteger(FontSizeKey, m_fontSize);
    if (!m_noteMemo)
        return;
    // Restyling is not an edit of the note. m_modified is left as it was, so text typed before the
    // size change is still committed later.
    ScopedRaise loading(m_loading);
    m_noteMemo->changeBaseFontSize(m_fontSize);
    m_noteMemo->setBaseFont(noteFont());
}

} // namespace quorvix

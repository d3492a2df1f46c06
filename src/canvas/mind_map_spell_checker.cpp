/*
 * Steps through the texts of a map one misspelling at a time and applies corrections to them. Each
 * checkSpelling() call resumes at the remembered element and character, shows the next hit in the
 * panel and returns; changeSpelling() then replaces that hit and moves the position past the
 * replacement. The element is held weakly because the map may change between two calls, so both
 * methods look it up in a freshly collected list. stopSpellingCheck() forgets the position and,
 * for a running check, restores the auto-focus mode and closes the spell document.
 */
#include "canvas/mind_map_spell_checker.h"

#include "canvas/mind_map_editor.h"
#include "canvas/spelling_panel.h"
#include "canvas/spelling_service.h"
#include "model/cross_link.h"
#include "model/feedback_center.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "model/mind_map_text.h"
#include "model/rich_text_span_parser.h"
#include "platform/string_table.h"
#include "platform/undo_manager.h"

namespace quorvix {

namespace {

// The display text with [location, location + length) replaced; the replacement takes the
// formatting of the range's first character.
AttributedString replaceRange(const AttributedString &text, int location, int length, const QString &with) {
    const QString s = text.string();
    const QString result = s.left(location) + with + s.mid(location + length);
    AttributedString out(result);
    // Copies the attributes of [from, to) to the output starting at `at`. Replacing 2 characters
    // at 2 of "abcdef" by "XYZ" gives "abXYZef": a and b keep their places, XYZ takes the look of
    // c, and e and f move from 4 to 5.
    auto copy = [&](int from, int to, int at) {
        for (int i = from; i < to; ++i) {
            const TextAttributes a = text.attributesAt(i);
            out.modifyAttributes(at + i - from, 1, [&](TextAttributes &t) { t = a; });
        }
    };
    copy(0, location, 0);
    if (!with.isEmpty() && text.length() > 0) {
        // The index is clamped because a range may begin at the very end of the text, where no
        // character stands.
        const TextAttributes a = text.attributesAt(std::min(location, text.length() - 1));
        out.modifyAttributes(location, int(with.size()), [&](TextAttributes &t) { t = a; });
    }
    copy(location + length, text.length(), location + int(with.size()));
    return out;
}

} // namespace

MindMapSpellChecker::MindMapSpellChecker(MindMapEditor *editor)
    : m_mindMap(editor ? editor->mindMap() : nullptr), m_editor(editor) {}

MindMapSpellChecker::~MindMapSpellChecker() {
    stopSpellingCheck();
    // The panel's connections capture this object, so the panel must not outlive it. The pointer
    // is null if the panel's parent window deleted it already.
    delete m_panel;
}

// Positions found in this string are used again by changeSpelling(), which edits the same form of
// the text; the two must choose alike between display text and stored text.
QString MindMapSpellChecker::checkedText(MindMapElement *element) {
    if (!element)
        return QString();
    if (element->elementType() == ElementTypeNode) {
        auto *node = static_cast<MindMapNode *>(element);
        return node->textFormat() == TextFormatRich ? node->displayText().string() : node->text();
    }
    if (element->elementType() == ElementTypeText) {
        auto *text = static_cast<MindMapText *>(element);
        return text->textFormat() == TextFormatRich ? text->displayText().string() : text->text();
    }
    return QString();
}

void MindMapSpellChecker::collectLabels(QList<MindMapElement *> &list, CompositeElement *composite) {
    // Lets collectElements() pass a topic's parent line without testing it for null.
    if (!composite)
        return;
    for (const ContainedElementPtr &contained : composite->containedElements())
        if (contained->elementType() == ElementTypeText)
            list.append(contained.get());
}

QList<MindMapElement *> MindMapSpellChecker::collectElements() const {
    QList<MindMapElement *> list;
    MindMap *map = m_editor ? m_editor->mindMap() : nullptr;
    if (!map || map->centralThemes().isEmpty())
        return list;
    // The order is each topic, its labels, then the labels on its parent line, with cross link
    // labels last. checkSpelling() finds its place by index in this order.
    for (MindMapNode *node = map->centralThemes().first().get(); node; node = node->nextNode()) {
        list.append(node);
        collectLabels(list, node);
        collectLabels(list, node->parentRelation());
    }
    for (const CrossLinkPtr &link : map->crossLinks())
        collectLabels(list, link.get());
    return list;
}

void MindMapSpellChecker::showMessage(const char *key, quint64 state) {
    FeedbackCenter::feedbackCenter().showEditorMessage(localizedString(QString::fromLatin1(key)), state);
}

void MindMapSpellChecker::checkSpelling() {
    MindMap *map = m_editor ? m_editor->mindMap() : nullptr;
    if (!map)
        return;
    m_mindMap = map;
    const QList<MindMapElement *> list = collectElements();
    MindMapElement *current = currentElement();
    // An element that is alive but no longer in the list ends the old check, and the block below
    // begins a new one at the first element.
    if ((current || !m_currentElement.expired()) && !list.contains(current))
        stopSpellingCheck();
    SpellingService &service = SpellingService::instance();
    if (!m_busy) {
        m_busy = true;
        m_undoCaptured = false;
        // Saved before the mode is changed, and just once per check; a later save would store the
        // check's own mode as the one to restore.
        m_saveAutoFocusMode = m_editor->autoFocusMode();
        m_editor->setAutoFocusMode(1);
        m_currentElement = list.isEmpty() ? std::weak_ptr<MindMapElement>() : list.first()->weak_from_this();
        m_currentLocation = 0;
        m_spellingTag = service.uniqueSpellDocumentTag();
    }
    // With an empty list the index is -1, the loop is skipped and the check reports itself
    // complete.
    qsizetype i = list.indexOf(currentElement());
    while (i >= 0 && i < list.size()) {
        MindMapElement *element = list.at(i);
        m_currentElement = element->weak_from_this();
        const QString text = checkedText(element);
        const auto [start, length] = service.checkSpelling(text, int(m_currentLocation), m_spellingTag);
        if (start >= 0) {
            assureSpellingPanelVisible();
            m_misspelled = text.mid(start, length);
            m_correctionLocation = start;
            m_correctionLength = length;
            // Find Next goes on after the word even if it is neither changed nor ignored: a hit at
            // 4 of length 3 resumes at 7.
            m_currentLocation = start + length;
            map->forceElementVisible(element);
            map->setSelectedElement(element);
            m_editor->scrollElementToCenter(element, true);
            m_panel->updateSpellingPanelWithMisspelledWord(m_misspelled, service.suggestions(m_misspelled));
            placeSpellingPanel(element);
            return;
        }
        ++i;
        m_currentLocation = 0;
    }
    if (m_panel)
        m_panel->updateSpellingPanelWithMisspelledWord(QString(), {});
    showMessage("spell_check_complete", 0);
    stopSpellingCheck();
}

void MindMapSpellChecker::changeSpelling(const QString &replacement) {
    MindMapElement *element = currentElement();
    MindMap *map = m_editor ? m_editor->mindMap() : nullptr;
    // Nothing to say if no check stands at a word. An element deleted during a check still leaves
    // m_misspelled set, so that case goes on to the message about the lost position.
    if (!map || (!element && m_currentElement.expired() && m_misspelled.isEmpty()))
        return;
    if (map->readOnly() || m_editor->isReadOnly()) {
        showMessage("spell_check_read_only_mind_map_error", 1);
        return;
    }
    if (!element || !collectElements().contains(element)) {
        showMessage("spell_check_current_position_lost_and_restarting", 1);
        stopSpellingCheck();
        return;
    }
    // The corrections of a check are one step while nothing else changed the map's steps
    // between them; after another command (or an undo, a redo) they start a step of their own, so
    // an undo never takes back that command with them.
    const UndoManager *undo = map->undoManager();
    if (m_undoCaptured &&
        (undo != m_capturedUndoManager || (undo && undo->changeCount() != m_capturedUndoChange)))
        m_undoCaptured = false;
    if (!m_undoCaptured) {
        map->prepareUndoableOperation(QStringLiteral("action_check_spelling"));
        m_undoCaptured = true;
        // Read after the step was taken, so the count includes it. If the count was 7 here and is
        // 8 at the next correction, something else came between and that correction takes its own
        // step.
        m_capturedUndoManager = map->undoManager();
        m_capturedUndoChange = m_capturedUndoManager ? m_capturedUndoManager->changeCount() : 0;
    }
    const QString text = checkedText(element);
    const int location = int(m_correctionLocation), length = int(m_correctionLength);
    // The text may have been edited since the word was found, so the range must still exist and
    // still read the same word.
    if (text.size() < location + length || text.mid(location, length) != m_misspelled) {
        stopSpellingCheck();
        showMessage("spell_check_text_modified_while_busy", 1);
        return;
    }
    auto apply = [&](auto *e) {
        if (e->textFormat() == TextFormatRich) {
            const AttributedString changed = replaceRange(e->displayText(), location, length, replacement);
            bool plain = false;
            const QString markup =
                RichTextSpanParser::attributedStringToMarkup(changed, e->font(), e->fontEffects(), &plain);
            // When the parser reports through `plain` that no markup is needed, the text is stored
            // as plain text.
            e->setText(markup, plain ? TextFormatPlain : TextFormatRich);
        } else {
            QString t = text;
            t.replace(location, length, replacement);
            e->setText(t, e->textFormat());
        }
    };
    if (element->elementType() == ElementTypeNode)
        apply(static_cast<MindMapNode *>(element));
    else if (element->elementType() == ElementTypeText)
        apply(static_cast<MindMapText *>(element));
    map->validateElementStates();
    // Puts the position behind the replacement, so it is not checked itself: a 3-letter word at 0
    // replaced by 5 letters resumes at 5, not 3.
    m_currentLocation = location + replacement.size();
    m_editor->update();
}

void MindMapSpellChecker::ignoreSpelling(const QString &word) {
    if (!word.isEmpty())
        SpellingService::instance().ignoreWord(word, m_spellingTag);
}

void MindMapSpellChecker::stopSpellingCheck() {
    m_currentElement.reset();
    m_misspelled.clear();
    m_currentLocation = 0;
    if (!m_busy)
        return;
    // Cleared before the calls below, so a stop they might lead to returns at the test above.
    m_busy = false;
    m_undoCaptured = false;
    if (m_editor)
        m_editor->setAutoFocusMode(m_saveAutoFocusMode);
    SpellingService::instance().closeSpellDocument(m_spellingTag);
    if (m_panel && m_panel->isVisible()) {
        // Cut first, so that hiding the panel here is not taken for the user closing it.
        QObject::disconnect(m_panel, &SpellingPanel::panelClosed, nullptr, nullptr);
        m_panel->hide();
    }
}

void MindMapSpellChecker::assureSpellingPanelVisible() {
    if (!m_panel) {
        m_panel = new SpellingPanel(m_editor ? m_editor->window() : nullptr);
        QObject::connect(m_panel, &SpellingPanel::changeRequested, m_editor,
                         [this](const QString &with) { changeSpelling(with); });
        QObject::connect(m_panel, &SpellingPanel::ignoreRequested, m_editor,
                         [this](const QString &word) { ignoreSpelling(word); });
        QObject::connect(m_panel, &SpellingPanel::findNextRequested, m_editor, [this] { checkSpelling(); });
    }
    // Runs for each hit, so the old connection goes before a new one is made; otherwise one
    // closing would be handled several times.
    QObject::disconnect(m_panel, &SpellingPanel::panelClosed, nullptr, nullptr);
    m_panel->show();
    m_panel->raise();
    QObject::connect(m_panel, &SpellingPanel::panelClosed, m_editor, [this] { spellingPanelClosed(); });
}

void MindMapSpellChecker::placeSpellingPanel(MindMapElement *element) {
    if (!m_panel || !m_editor || !element)
        return;
    // The element where the canvas shows it now (the scroll to it has ended), on the screen.
    const QRectF shown(m_editor->mapToViewSpace(element->bounds().topLeft()),
                       m_editor->mapToViewSpace(element->bounds().bottomRight()));
    const QRect global(m_editor->mapToGlobal(shown.normalized().topLeft().toPoint()),
                       m_editor->mapToGlobal(shown.normalized().bottomRight().toPoint()));
    m_panel->placeBeside(global.normalized());
}

void MindMapSpellChecker::spellingPanelClosed() {
    // stopSpellingCheck() cuts this connection just for a visible panel, which a closed one no
    // longer is.
    if (m_panel)
        QObject::disconnect(m_panel, &SpellingPanel::panelClosed, nullptr, nullptr);
    stopSpellingCheck();
}

} // namespace quorvix

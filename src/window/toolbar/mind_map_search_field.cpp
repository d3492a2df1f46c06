/*
 * A line edit that turns typing into search requests, with a menu on its leading icon to choose
 * between titles and full text. Text reaches sendSearch after a typing pause, or at once on Return
 * or when the field becomes empty. Listeners of the signal hear of a search before the target
 * does. A new scope passes through setFullTextSearch, which refreshes menu and placeholder, tells
 * the target and stores the choice if a key is set.
 */
#include "window/toolbar/mind_map_search_field.h"

#include <QAction>
#include <QMenu>

#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "window/kit/window_images.h"

namespace quorvix {

MindMapSearchField::MindMapSearchField(QWidget *parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("mindMapSearchField"));
    setClearButtonEnabled(true);
    m_scopeMenu = new QMenu(this);
    m_scopeMenu->setObjectName(QStringLiteral("searchScopeMenu"));
    m_scopeAction = addAction(windowImage(QStringLiteral("search"), QStringLiteral("edit-find")),
                              QLineEdit::LeadingPosition);
    m_scopeAction->setObjectName(QStringLiteral("searchScopeAction"));
    connect(m_scopeAction, &QAction::triggered, this,
            [this] { m_scopeMenu->popup(mapToGlobal(QPoint(0, height()))); });
    // Each further edit restarts this timer, so quick typing ends in one search instead of one per
    // letter.
    m_typingPause.setSingleShot(true);
    m_typingPause.setInterval(TypingPauseMs);
    connect(&m_typingPause, &QTimer::timeout, this, &MindMapSearchField::sendSearch);
    connect(this, &QLineEdit::returnPressed, this, [this] {
        // A pause still running would otherwise send the same text a second time.
        m_typingPause.stop();
        sendSearch();
    });
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The clear button and a cleared field end the search at once.
        if (text.isEmpty()) {
            m_typingPause.stop();
            sendSearch();
        } else if (!m_sendsWholeString) {
            m_typingPause.start();
        }
    });
    rebuildScopeMenu();
}

MindMapSearchField::~MindMapSearchField() = default;

QString MindMapSearchField::scopeText(bool fullText) {
    return localizedString(fullText ? QStringLiteral("search_scope_full_text_search")
                                    : QStringLiteral("search_scope_search_titles"));
}

void MindMapSearchField::setUnavailableText(const QString &text) {
    if (text == m_unavailableText)
        return;
    m_unavailableText = text;
    // Without a search there is no scope to choose, so the icon that opens the menu goes too.
    m_scopeAction->setVisible(text.isEmpty());
    updatePlaceholder();
    setToolTip(text);
}

// The scope, or why nothing is searched here: the whole sentence where the field
// is wide enough, else a short one (the tooltip keeps the whole).
void MindMapSearchField::updatePlaceholder() {
    if (m_unavailableText.isEmpty()) {
        setPlaceholderText(scopeText(m_fullTextSearch));
        return;
    }
    const QMargins margins = textMargins();
    // Keeps two average characters spare and a square as high as the field for the clear button.
    // With no margins, a width of 200, a height of 24 and characters of 7, the room is 200 - 14 -
    // 24 = 162.
    const int room = width() - margins.left() - margins.right() - 2 * fontMetrics().averageCharWidth() -
                     (isClearButtonEnabled() ? height() : 0);
    const bool fits = fontMetrics().horizontalAdvance(m_unavailableText) <= room;
    setPlaceholderText(fits ? m_unavailableText : localizedString(QStringLiteral("search_not_available_short")));
}

void MindMapSearchField::resizeEvent(QResizeEvent *event) {
    QLineEdit::resizeEvent(event);
    // Only the unavailable text depends on the width; the scope text stays the same at any size.
    if (!m_unavailableText.isEmpty())
        updatePlaceholder();
}

void MindMapSearchField::rebuildScopeMenu() {
    updatePlaceholder();
    m_scopeMenu->clear();
    const struct {
        int tag;
        // The tags are what setSearchCategoryFrom reads back: 2 means full text, anything else
        // titles.
        bool fullText;
    } items[] = {{1, false}, {2, true}};
    for (const auto &entry : items) {
        QAction *item = m_scopeMenu->addAction(scopeText(entry.fullText));
        item->setData(entry.tag);
        item->setCheckable(true);
        item->setChecked(entry.fullText == m_fullTextSearch);
        connect(item, &QAction::triggered, this, [this, item] { setSearchCategoryFrom(item); });
    }
}

void MindMapSearchField::setFullTextSearch(bool fullText) {
    if (fullText == m_fullTextSearch)
        return;
    m_fullTextSearch = fullText;
    rebuildScopeMenu();
    // An empty field has no search to repeat in the new mode.
    if (!text().isEmpty() && m_target)
        m_target->searchModeChanged(this);
    if (!m_autoSaveKey.isEmpty())
        UserDefaults::standardUserDefaults().setBool(m_autoSaveKey, fullText);
}

void MindMapSearchField::setSearchCategoryFrom(QAction *item) {
    setFullTextSearch(item && item->data().toInt() == 2);
    // The item's own toggle is undone when nothing changed: one check mark.
    rebuildScopeMenu();
}

void MindMapSearchField::setSearchModeAutoSaveKey(const QString &key) {
    // An empty key ends the saving but leaves the current mode as it is.
    const QString chosen = key.isEmpty() ? QString() : key;
    if (chosen == m_autoSaveKey)
        return;
    m_autoSaveKey = chosen;
    if (!m_autoSaveKey.isEmpty())
        setFullTextSearch(UserDefaults::standardUserDefaults().boolForKey(m_autoSaveKey));
}

void MindMapSearchField::setSendsWholeSearchString(bool whole) {
    m_sendsWholeString = whole;
    // A pause begun before the switch would still send half-typed text.
    if (whole)
        m_typingPause.stop();
}

void MindMapSearchField::setTarget(MindMapSearchFieldTarget *target) {
    m_target = target;
}

void MindMapSearchField::sendSearch() {
    emit searchRequested(text());
    if (m_target)
        m_target->searchBarTextChange(this);
}

} // namespace quorvix

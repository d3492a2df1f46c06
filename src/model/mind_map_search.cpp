// Search and filter: the map evaluates the search criteria over its topics and free texts, flags
// the matches and keeps them in order for the canvas, the search bar and the outliner.
#include "model/markdown_span_parser.h"
#include "model/mind_map.h"
#include "model/mind_map_relation.h"
#include "model/mind_map_text.h"
#include "model/rich_text_span_parser.h"

namespace quorvix {

namespace {

// Case-insensitive containment; an empty text is found nowhere. Accents count: "e" does not
// find "é".
bool containsText(const QString &haystack, const QString &needle) {
    return !needle.isEmpty() && haystack.contains(needle, Qt::CaseInsensitive);
}

// The text a topic shows: its display text once that is up to date, else its text without markup.
QString shownText(const MindMapNode *node) {
    if ((node->updateState() & NodeUpdateDisplayText) == 0 && !node->text().isEmpty())
        return node->displayText().string();
    return node->textAsPlainText();
}

QString shownText(const MindMapText *text) {
    if ((text->updateState() & MindMapText::UpdateText) == 0)
        return text->displayText().string();
    switch (text->textFormat()) {
    case TextFormatMarkdown:
        return MarkdownSpanParser::markdownFilteredString(text->text());
    case TextFormatRich:
        return RichTextSpanParser::markupFilteredString(text->text());
    default:
        return text->text();
    }
}

} // namespace

void MindMap::setSearchData(const MindMapSearchData *data) {
    if (!data) {
        if (m_searchData.isEmpty())
            return;
        m_searchData.clear();
        updateSearchMatches();
        return;
    }
    if (data->isEqual(m_searchData))
        return;
    m_searchData.assign(*data);
    updateSearchMatches();
}

void MindMap::invalidateSearchMatches() {
    if (m_updateCount > 0) {
        m_lockedChanges |= ChangeSearchMatches | ChangeHierarchy;
        m_progressDirty = true;
        return;
    }
    updateSearchMatches();
}

void MindMap::updateSearchMatches() {
    m_searchMatches.clear();
    if (searching()) {
        for (const MindMapNodePtr &theme : std::as_const(m_centralThemes))
            searchNode(theme.get());
        for (const CrossLinkPtr &link : std::as_const(m_crossLinks))
            if (link->hasContainedElements())
                searchContainedElements(link.get());
    }
    if (m_nodeEditor)
        m_nodeEditor->mindMapChanged();
    if (m_searchListener)
        m_searchListener->searchMatchesChanged();
    // The outliner shows the matches: it refreshes like after a change of the tree.
    if (m_updateCount > 0) {
        m_lockedChanges |= ChangeHierarchy | ChangeRepaint;
        return;
    }
    if (m_hierarchyListener)
        m_hierarchyListener->hierarchyChanged();
    if (!m_dispatchingChanges)
        notifyChangeListeners(ChangeSearchMatches | ChangeHierarchy | ChangeRepaint);
}

bool MindMap::nodeMatchesSearch(MindMapNode *node) const {
    const quint64 scope = m_searchData.scope();
    if (scope == SearchScopeNone)
        return false;
    if (scope & SearchScopeText) {
        const QString &text = m_searchData.searchText();
        if (node->hasNote() && containsText(node->noteAsPlainText(), text)) {
            node->noteSearchMatch = true;
        } else {
            node->noteSearchMatch = false;
            if (!containsText(shownText(node), text))
                return false;
        }
    } else {
        node->noteSearchMatch = false;
    }
    if (scope & SearchScopeCheckbox) {
        if (!node->showCheckbox())
            return false;
        const quint64 wanted = node->checkedState() ? SearchCheckboxChecked : SearchCheckboxUnchecked;
        if ((m_searchData.checkboxMode() & wanted) == 0)
            return false;
    }
    if (scope & SearchScopeIcon) {
        const QString name = node->iconName();
        if (m_searchData.iconMode() == SearchIconAny) {
            if (name.isEmpty())
                return false;
        } else if (m_searchData.iconMode() == SearchIconNamed) {
            if (name.compare(m_searchData.icon(), Qt::CaseInsensitive) != 0)
                return false;
        } else {
            return false;
        }
    }
    if (scope & SearchScopeDate) {
        if (!node->hasDate())
            return false;
        switch (m_searchData.dateMode()) {
        case SearchDateAny:
            break;
        case SearchDateOnOrBefore:
            if (m_searchData.date() < node->date())
                return false;
            break;
        case SearchDateOnOrAfter:
            if (m_searchData.date() > node->date())
                return false;
            break;
        default:
            return false;
        }
    }
    return true;
}

void MindMap::searchNode(MindMapNode *root) {
    // Depth first, without recursion: a branch may be as deep as a file makes it.
    QList<MindMapNode *> stack{root};
    while (!stack.isEmpty()) {
        MindMapNode *node = stack.takeLast();
        if (nodeMatchesSearch(node)) {
            node->searchMatch = true;
            m_searchMatches.append(node);
        } else {
            node->searchMatch = false;
            node->noteSearchMatch = false;
        }
        if (node->hasContainedElements())
            searchContainedElements(node);
        if (ParentRelation *line = node->parentRelation(); line && line->hasContainedElements())
            searchContainedElements(line);
        const QList<MindMapNodePtr> &children = node->children();
        for (qsizetype i = children.size() - 1; i >= 0; --i)
            stack.append(children.at(i).get());
    }
}

void MindMap::searchContainedElements(CompositeElement *element) {
    const bool textOnly = m_searchData.scope() == SearchScopeText;
    for (const ContainedElementPtr &contained : element->containedElements()) {
        auto *text = dynamic_cast<MindMapText *>(contained.get());
        if (!text)
            continue;
        text->searchMatch = textOnly && containsText(shownText(text), m_searchData.searchText());
        if (text->searchMatch)
            m_searchMatches.append(text);
    }
}

} // namespace quorvix

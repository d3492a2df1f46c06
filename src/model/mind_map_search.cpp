// Search and filter: the map evaluates the search criteria over its topics and free texts, flags
// the matches and keeps them in order for the canvas, the search bar and the outliner.
#include "model/mind_map.h"
#include "model/mind_map_relation.h"
#include "model/mind_map_text.h"
#include "model/search_text_index.h"

namespace quorvix {

namespace {

// Case-insensitive containment; an empty text is found nowhere. Accents count: "e" does not
// find "é", whether the text holds that letter composed or as "e" and a combining accent (the
// search text is held composed).
bool containsText(const QString &haystack, const QString &needle) {
    return !needle.isEmpty() &&
           haystack.normalized(QString::NormalizationForm_C).contains(needle, Qt::CaseInsensitive);
}

// Whether the text a topic shows contains the search text: its display text once that is up to
// date, else its text without markup. Read in place, without copying the text.
bool shownTextContains(const MindMapNode *node, const QString &needle) {
    if ((node->updateState() & NodeUpdateDisplayText) == 0 && !node->text().isEmpty())
        return containsText(node->displayText().string(), needle);
    return containsText(node->textFormat() == TextFormatPlain ? node->text() : node->textAsPlainText(),
                        needle);
}

// The topics of the branch in outline order, each followed by those of its topic and its parent
// line that hold contained elements. Depth first, without recursion: a branch may be as deep as a
// file makes it.
template <class Topic, class Holder> void walkBranch(MindMapNode *root, Topic topic, Holder holder) {
    QList<MindMapNode *> stack{root};
    while (!stack.isEmpty()) {
        MindMapNode *node = stack.takeLast();
        topic(node);
        if (node->hasContainedElements())
            holder(node);
        if (ParentRelation *line = node->parentRelation(); line && line->hasContainedElements())
            holder(line);
        const QList<MindMapNodePtr> &children = node->children();
        for (qsizetype i = children.size() - 1; i >= 0; --i)
            stack.append(children.at(i).get());
    }
}

QString shownTextOf(const MindMapNode *node) {
    if ((node->updateState() & NodeUpdateDisplayText) == 0 && !node->text().isEmpty())
        return node->displayText().string();
    return node->textAsPlainText();
}

QString shownTextOf(const MindMapText *text) {
    if ((text->updateState() & MindMapText::UpdateText) == 0)
        return text->displayText().string();
    return text->textAsPlainText();
}

bool noteContains(const MindMapNode *node, const QString &needle) {
    return containsText(node->noteFormat() == TextFormatRich ? node->noteAsPlainText() : node->note(),
                        needle);
}

bool shownTextContains(const MindMapText *text, const QString &needle) {
    if ((text->updateState() & MindMapText::UpdateText) == 0)
        return containsText(text->displayText().string(), needle);
    return containsText(text->textAsPlainText(), needle);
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
    const bool current = m_searchBaseValid && m_searchBaseGeneration == m_geometryGeneration;
    const bool narrow = canNarrowSearch(*data);
    m_searchData.assign(*data);
    if (current && data->scope() == SearchScopeText)
        searchTextWithIndex();
    else if (narrow)
        narrowSearchMatches();
    else
        updateSearchMatches();
}

// Typing on extends the text: the new matches are among the old ones, in the same order, as long
// as nothing else changed since the last search (the map's tree and contents are as they were).
bool MindMap::canNarrowSearch(const MindMapSearchData &data) const {
    const MindMapSearchData &base = m_searchBase;
    const quint64 scope = data.scope();
    if (!m_searchBaseValid || m_searchBaseGeneration != m_geometryGeneration || scope != base.scope() ||
        !(scope & SearchScopeText))
        return false;
    if ((scope & SearchScopeCheckbox) && data.checkboxMode() != base.checkboxMode())
        return false;
    if ((scope & SearchScopeIcon) && (data.iconMode() != base.iconMode() || data.icon() != base.icon()))
        return false;
    if ((scope & SearchScopeDate) && (data.dateMode() != base.dateMode() || data.date() != base.date()))
        return false;
    return !base.searchText().isEmpty() && data.searchText().contains(base.searchText());
}

void MindMap::narrowSearchMatches() {
    const QList<MindMapElement *> previous = std::move(m_searchMatches);
    m_searchMatches.clear();
    const bool textOnly = m_searchData.scope() == SearchScopeText;
    for (MindMapElement *element : previous) {
        if (element->elementType() == ElementTypeNode) {
            auto *node = static_cast<MindMapNode *>(element);
            node->searchMatch = nodeMatchesSearch(node);
            if (!node->searchMatch)
                node->noteSearchMatch = false;
        } else if (auto *text = dynamic_cast<MindMapText *>(element)) {
            text->searchMatch = textOnly && shownTextContains(text, m_searchData.searchText());
        }
        if (element->searchMatch)
            m_searchMatches.append(element);
    }
    m_searchIndexFlagsCurrent = false;
    m_searchBase.assign(m_searchData);
    searchMatchesUpdated();
}

void MindMap::invalidateSearchMatches() {
    ++m_searchContentSerial;
    if (m_updateCount > 0)
        m_progressDirty = true;
    // Without criteria and matches a change of content changes no result: nothing to tell.
    if (!searching() && m_searchMatches.isEmpty())
        return;
    if (m_updateCount > 0) {
        m_lockedChanges |= ChangeSearchMatches | ChangeHierarchy;
        m_searchBaseValid = false; // the matches are stale until the batch closes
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
    m_searchBase.assign(m_searchData);
    m_searchBaseGeneration = m_geometryGeneration;
    m_searchBaseValid = searching();
    m_searchIndexFlagsCurrent = false;
    searchMatchesUpdated();
}

// A text-only search while the previous matches are current: the previous matches lose their
// flags, then one pass over the index flags and lists the new ones.
void MindMap::searchTextWithIndex() {
    bool flagsKnown = m_searchIndexFlagsCurrent;
    if (!m_searchIndex || !m_searchIndex->isCurrent(m_geometryGeneration, m_searchContentSerial)) {
        buildSearchIndex();
        flagsKnown = false;
    }
    // Unless the index knows each element's flags, the previous matches lose theirs first; the
    // other elements have none.
    if (!flagsKnown) {
        for (MindMapElement *element : std::as_const(m_searchMatches)) {
            element->searchMatch = false;
            if (element->elementType() == ElementTypeNode)
                static_cast<MindMapNode *>(element)->noteSearchMatch = false;
        }
    }
    const qsizetype previousCount = m_searchMatches.size();
    m_searchMatches.clear();
    m_searchMatches.reserve(previousCount);
    const QString needle = m_searchData.searchText().toCaseFolded();
    // First the matches from the index alone, then the flags of the elements whose flags change:
    // those writes reach elements all over memory, so they are issued ahead of need.
    QList<SearchTextIndex::Entry *> changed;
    for (SearchTextIndex::Entry &entry : m_searchIndex->entries()) {
        bool match = false;
        bool inNote = false;
        if (!needle.isEmpty()) {
            inNote = entry.isNode && entry.noteLength > 0 && m_searchIndex->note(entry).contains(needle);
            match = inNote || m_searchIndex->text(entry).contains(needle);
        }
        entry.changes = 0;
        if (flagsKnown ? match != entry.matched : match)
            entry.changes |= 1;
        if (entry.isNode && (flagsKnown ? inNote != entry.noteMatched : inNote))
            entry.changes |= 2;
        if (entry.changes)
            changed.append(&entry);
        entry.matched = match;
        entry.noteMatched = inNote;
        if (match)
            m_searchMatches.append(entry.element);
    }
    constexpr qsizetype kAhead = 64;
    for (qsizetype i = 0; i < changed.size(); ++i) {
        if (i + kAhead < changed.size()) {
            const SearchTextIndex::Entry &ahead = *changed.at(i + kAhead);
            if (ahead.changes & 1)
                __builtin_prefetch(&ahead.element->searchMatch, 1);
            if (ahead.changes & 2)
                __builtin_prefetch(&static_cast<MindMapNode *>(ahead.element)->noteSearchMatch, 1);
        }
        const SearchTextIndex::Entry &entry = *changed.at(i);
        if (entry.changes & 1)
            entry.element->searchMatch = entry.matched;
        if (entry.changes & 2)
            static_cast<MindMapNode *>(entry.element)->noteSearchMatch = entry.noteMatched;
    }
    m_searchIndexFlagsCurrent = true;
    m_searchBase.assign(m_searchData);
    searchMatchesUpdated();
}

void MindMap::buildSearchIndex() {
    if (!m_searchIndex)
        m_searchIndex = std::make_shared<SearchTextIndex>();
    SearchTextIndex &index = *m_searchIndex;
    index.clear();
    auto addTexts = [&index](CompositeElement *element) {
        for (const ContainedElementPtr &contained : element->containedElements())
            if (auto *text = dynamic_cast<MindMapText *>(contained.get()))
                index.addText(text, shownTextOf(text));
    };
    for (const MindMapNodePtr &theme : std::as_const(m_centralThemes))
        walkBranch(
            theme.get(),
            [&index](MindMapNode *node) {
                index.addNode(node, shownTextOf(node), node->hasNote() ? node->noteAsPlainText() : QString());
            },
            addTexts);
    for (const CrossLinkPtr &link : std::as_const(m_crossLinks))
        if (link->hasContainedElements())
            addTexts(link.get());
    index.setBuilt(m_geometryGeneration, m_searchContentSerial);
}

void MindMap::searchMatchesUpdated() {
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
        if (node->hasNote() && noteContains(node, text)) {
            node->noteSearchMatch = true;
        } else {
            node->noteSearchMatch = false;
            if (!shownTextContains(node, text))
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
    walkBranch(
        root,
        [this](MindMapNode *node) {
            if (nodeMatchesSearch(node)) {
                node->searchMatch = true;
                m_searchMatches.append(node);
            } else {
                node->searchMatch = false;
                node->noteSearchMatch = false;
            }
        },
        [this](CompositeElement *holder) { searchContainedElements(holder); });
}

void MindMap::searchContainedElements(CompositeElement *element) {
    const bool textOnly = m_searchData.scope() == SearchScopeText;
    for (const ContainedElementPtr &contained : element->containedElements()) {
        auto *text = dynamic_cast<MindMapText *>(contained.get());
        if (!text)
            continue;
        text->searchMatch = textOnly && shownTextContains(text, m_searchData.searchText());
        if (text->searchMatch)
            m_searchMatches.append(text);
    }
}

} // namespace quorvix

/*
 * Holds what is searchable of one map and decides whether a text matches it. Titles are folded
 * when set, and full texts are read through the provider and folded at the first search that gets
 * that far. Two counters shared by all records tell the caches when titles changed and whether any
 * record carries a cloud mark.
 */
#include "store/mind_map_search_info.h"

#include <atomic>

#include "formats/container/qvrx_data_extractor.h"
#include "store/mind_map_provider.h"

namespace quorvix {

namespace {

// Joins the folded texts; a search text that holds it is compared text by text.
constexpr QChar textSeparator(0xFFFF);

std::atomic<quint64> searchInfoTitleRevision{1};
std::atomic<int> searchInfoNativeMatches{0};

} // namespace

MindMapSearchInfo::MindMapSearchInfo(const QString &mapId, MindMapProvider *provider)
    : m_id(mapId), m_provider(provider) {}

// A marked record gives its mark back, or the count would never return to zero and title searches
// would stay off the title block.
MindMapSearchInfo::~MindMapSearchInfo() {
    if (m_nativeMatch)
        --searchInfoNativeMatches;
}

quint64 MindMapSearchInfo::titleRevision() { return searchInfoTitleRevision.load(std::memory_order_relaxed); }

int MindMapSearchInfo::nativeMatchCount() { return searchInfoNativeMatches.load(std::memory_order_relaxed); }

void MindMapSearchInfo::setNativeMatch(bool nativeMatch) {
    // Repeating the same value must not count twice: each record adds at most one to the counter.
    if (nativeMatch == m_nativeMatch)
        return;
    m_nativeMatch = nativeMatch;
    if (nativeMatch)
        ++searchInfoNativeMatches;
    else
        --searchInfoNativeMatches;
}

QString MindMapSearchInfo::foldForSearch(const QString &text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        // "Café" is decomposed into "Cafe" plus a combining accent; the accent is dropped here and
        // case folding leaves "cafe".
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    }
    return folded.toCaseFolded();
}

void MindMapSearchInfo::setTitle(const QString &title) {
    // The null test lets a first empty title through, although it equals the unset one. Later, an
    // unchanged title leaves the revision alone and spares the caches a rebuild.
    if (!m_foldedTitle.isNull() && title == m_title)
        return;
    m_title = title;
    m_foldedTitle = foldForSearch(title);
    ++searchInfoTitleRevision;
}

void MindMapSearchInfo::clearFullText() {
    m_fullText.reset();
    m_foldedFullText.clear();
}

void MindMapSearchInfo::loadFullText() {
    // Set before the early returns: a value, even an empty list, means loaded, and
    // isFoldedSearchMatch() relies on it being there afterwards.
    m_fullText = QStringList();
    m_foldedFullText.clear();
    if (!m_provider)
        return;
    const QByteArray data = m_provider->getMindMapXmlScanData(m_id);
    QvrxDataExtractor scan;
    if (data.isNull() || !scan.readFromData(data, QvrxDataExtractorOption::CollectTexts))
        return; // an empty list stays until clearFullText()
    m_fullText = scan.fullText();
    QStringList folded;
    folded.reserve(m_fullText->size());
    for (const QString &text : std::as_const(*m_fullText))
        folded.append(foldForSearch(text));
    // The separator stops matches across texts: "ab" and "cd" joined don't contain "bc".
    m_foldedFullText = folded.join(textSeparator);
}

bool MindMapSearchInfo::isSearchMatch(const QString &text, bool fullTextSearch) {
    return isFoldedSearchMatch(foldForSearch(text), fullTextSearch);
}

bool MindMapSearchInfo::isFoldedSearchMatch(const QString &foldedText, bool fullTextSearch) {
    if (m_nativeMatch)
        return true;
    // The cheap tests come first, so a map is read only when neither mark nor title settles the
    // answer.
    if (m_foldedTitle.contains(foldedText))
        return true;
    if (!fullTextSearch)
        return false;
    if (!m_fullText) {
        // Without a version stamp a loaded text could never be checked again.
        if (!m_timestamp.isValid())
            return false;
        loadFullText();
    }
    if (!foldedText.contains(textSeparator))
        return m_foldedFullText.contains(foldedText);
    for (const QString &text : std::as_const(*m_fullText)) {
        if (foldForSearch(text).contains(foldedText))
            return true;
    }
    return false;
}

} // namespace quorvix

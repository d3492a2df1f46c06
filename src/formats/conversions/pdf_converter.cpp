/*
 * Turns a PDF's bookmarks into topics in two passes: importMindMap lets collectOutline flatten the
 * outline into a list of entries, then makes one topic per entry beneath a central theme. An entry
 * names its parent by index in that list, and parents are appended before their children, so the
 * second pass finds each parent topic already made. qvrxDataFromPdf runs the same import on a
 * temporary map and returns that map's XML.
 */
#include "formats/conversions/pdf_converter.h"

#include "base/data_helpers.h"
#include "base/value_sets.h"
#include "formats/conversions/conversion_errors.h"
#include "formats/conversions/conversion_limits.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFileInfo>

#include <poppler-qt6.h>

namespace quorvix {

// The handler is installed by the initializer of a static local, which C++ runs once even when
// several threads arrive together; later calls pass straight through.
void quietPoppler() {
    static const bool once = [] {
        Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant());
        return true;
    }();
    Q_UNUSED(once);
}

PdfConverter::PdfConverter(MindMap *mindMap, const QByteArray &pdfData, const QString &path, bool isCloud)
    : MindMapImporterBase(mindMap), m_path(path), m_isCloud(isCloud), m_pdfData(pdfData) {}

// Both markers are filled by one arg call. With chained calls a path such as "a%1.pdf" would have
// its own "%1" replaced by the page number.
QString PdfConverter::pageLink(const QString &path, int pageNumber) {
    return QStringLiteral("%1#page=%2").arg(path, QString::number(pageNumber));
}

QByteArray PdfConverter::qvrxDataFromPdf(const QByteArray &pdfData, const QString &path, bool isCloud,
                                         QuorvixError *error) {
    // The converter keeps a pointer to the map, so the map is declared first and outlives it.
    MindMap map(nullptr, CustomImageStore::nullImageStore());
    PdfConverter converter(&map, pdfData, path, isCloud);
    if (!map.importWithImporter(&converter, createGUIDString())) {
        setError(error, converter.error());
        return QByteArray();
    }
    return map.dataOfType(MindMapFormatXml, error);
}

void PdfConverter::linkNode(MindMapNode *node, const QString &link) const {
    if (m_isCloud)
        node->linkToCloudDocument(link, QString());
    else
        node->linkToURL(link);
}

bool PdfConverter::importMindMap() {
    m_error = QuorvixError();
    const ConversionLimits &limits = ConversionLimits::current();
    if (!limits.checkPdfSize(m_pdfData.size(), &m_error))
        return false;
    quietPoppler();
    std::unique_ptr<Poppler::Document> document =
        m_pdfData.isEmpty() ? nullptr : Poppler::Document::loadFromData(m_pdfData);
    // A locked document loads but needs a password before its content can be read, so it is
    // answered like damaged or empty data.
    if (!document || document->isLocked()) {
        setConversionError(&m_error, ConversionErrorPdfUnreadable, "conversion_error_pdf_unreadable");
        return false;
    }
    // The whole outline is read, within the limits, before the first topic is made.
    QList<OutlineEntry> entries;
    // One set serves the whole recursion, so a list is recognized wherever in the outline it turns
    // up again.
    QSet<QByteArray> collected;
    const QList<Poppler::OutlineItem> outline = document->outline();
    if (!outline.isEmpty() && !collectOutline(outline, -1, 1, entries, collected))
        return false;
    MindMapNode *theme = addNodeLoadingAtLocation(QPointF());
    theme->setText(QFileInfo(m_path).completeBaseName(), TextFormatPlain);
    if (!m_path.isEmpty())
        linkNode(theme, m_path);
    theme->setDefaultLayoutMode(LayoutStrictHorizontal);
    QList<MindMapNode *> made;
    made.reserve(entries.size());
    for (const OutlineEntry &entry : std::as_const(entries)) {
        MindMapNode *node = addNodeLoadingAtLocation(QPointF());
        // `made` grows in step with `entries`, so an entry's parent index is also the position of
        // the parent's topic.
        node->linkToParent(entry.parent < 0 ? theme : made.at(entry.parent));
        node->setText(entry.label, TextFormatPlain);
        node->applyDefaultWrap(false);
        if (entry.pageNumber > 0)
            linkNode(node, pageLink(m_path, entry.pageNumber));
        made.append(node);
    }
    return true;
}

// Appends a whole list before descending into its children, so siblings stand together. With A and
// B at the top and A1 below A, `entries` becomes A, B, A1, and A1 has parent 0.
bool PdfConverter::collectOutline(const QList<Poppler::OutlineItem> &items, qsizetype parent, int depth,
                                  QList<OutlineEntry> &entries, QSet<QByteArray> &collected) {
    const ConversionLimits &limits = ConversionLimits::current();
    if (!limits.checkDepth(depth, &m_error))
        return false;
    // An entry's label, page, address and whether it has entries of its own tell one list from
    // another. Entries may share their children (a PDF lets two of them point at the same first
    // child): a list read already is not read again, or each level would double the topics.
    QByteArray key;
    // The stream writes each string with its length, so the labels "ab", "c" and "a", "bc" give
    // different keys.
    QDataStream keyStream(&key, QIODevice::WriteOnly);
    QList<OutlineEntry> listed;
    // Null items are skipped, so positions in `listed` and `items` can differ: with a null item
    // first, listed entry 0 is item 1. -1 marks an entry without children.
    QList<qsizetype> withChildren; // indices into `items`
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Poppler::OutlineItem &item = items.at(i);
        if (item.isNull())
            continue;
        OutlineEntry entry{item.name(), 0, parent};
        const QString external = item.externalFileName();
        const QSharedPointer<const Poppler::LinkDestination> destination = item.destination();
        // Only destinations in this document have a page here; links to other files get none.
        if (external.isEmpty() && destination && destination->pageNumber() > 0)
            entry.pageNumber = destination->pageNumber();
        keyStream << entry.label << item.uri() << external << item.isOpen() << item.hasChildren();
        if (destination)
            keyStream << int(destination->kind()) << destination->pageNumber() << destination->left()
                      << destination->top() << destination->zoom() << destination->destinationName();
        else
            keyStream << -1;
        if (!limits.checkValueLength(entry.label.size(), &m_error))
            return false;
        listed.append(entry);
        withChildren.append(item.hasChildren() ? i : -1);
    }
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
    if (collected.contains(digest))
        return true;
    // Noted before the descent, so a list reached again from within its own children ends there
    // instead of recursing on.
    collected.insert(digest);
    // Every entry becomes a topic, besides the central theme.
    if (!limits.checkTopicCount(entries.size() + listed.size() + 1, &m_error))
        return false;
    // The list's entries start here, so entry i of `listed` is entry first + i of the whole, the
    // parent index its children get.
    const qsizetype first = entries.size();
    entries.append(listed);
    for (qsizetype i = 0; i < listed.size(); ++i) {
        if (withChildren.at(i) >= 0 && !collectOutline(items.at(withChildren.at(i)).children(), first + i,
                                                       depth + 1, entries, collected))
            return false;
    }
    return true;
}

} // namespace quorvix

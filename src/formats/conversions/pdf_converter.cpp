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

namespace {

// Poppler reports every oddity of a damaged document on its own; the import answers for it.
void quietPoppler() {
    static const bool once = [] {
        Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant());
        return true;
    }();
    Q_UNUSED(once);
}

// What tells one list of outline entries from another: every entry's label, destination, address
// and whether it has entries of its own. Two items that share their children give the same key.
QByteArray outlineListKey(const QList<Poppler::OutlineItem> &items) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (const Poppler::OutlineItem &item : items) {
        if (item.isNull())
            continue;
        out << item.name() << item.uri() << item.externalFileName() << item.isOpen() << item.hasChildren();
        if (const QSharedPointer<const Poppler::LinkDestination> destination = item.destination())
            out << int(destination->kind()) << destination->pageNumber() << destination->left()
                << destination->top() << destination->zoom() << destination->destinationName();
        else
            out << -1;
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace

PdfConverter::PdfConverter(MindMap *mindMap, const QByteArray &pdfData, const QString &path, bool isCloud)
    : MindMapImporterBase(mindMap), m_path(path), m_isCloud(isCloud), m_pdfData(pdfData) {}

QString PdfConverter::pageLink(const QString &path, int pageNumber) {
    return QStringLiteral("%1#page=%2").arg(path).arg(pageNumber);
}

QByteArray PdfConverter::qvrxDataFromPdf(const QByteArray &pdfData, const QString &path, bool isCloud,
                                         QuorvixError *error) {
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
    if (!document || document->isLocked()) {
        setConversionError(&m_error, ConversionErrorPdfUnreadable, "conversion_error_pdf_unreadable");
        return false;
    }
    m_topicsMade = 1;
    m_emittedLists.clear();
    MindMapNode *theme = addNodeLoadingAtLocation(QPointF());
    theme->setText(QFileInfo(m_path).completeBaseName(), TextFormatPlain);
    if (!m_path.isEmpty())
        linkNode(theme, m_path);
    theme->setDefaultLayoutMode(LayoutStrictHorizontal);
    const QList<Poppler::OutlineItem> outline = document->outline();
    return outline.isEmpty() || emitOutline(outline, theme, 1);
}

bool PdfConverter::emitOutline(const QList<Poppler::OutlineItem> &items, MindMapNode *parent, int depth) {
    const ConversionLimits &limits = ConversionLimits::current();
    if (!limits.checkDepth(depth, &m_error))
        return false;
    // Items may share their children (the PDF lets two entries point at the same first child):
    // a list already emitted is not emitted again, or each level would double the topics.
    const QByteArray key = outlineListKey(items);
    if (m_emittedLists.contains(key))
        return true;
    m_emittedLists.insert(key);
    for (const Poppler::OutlineItem &item : items) {
        if (item.isNull())
            continue;
        const QString label = item.name();
        if (!limits.checkValueLength(label.size(), &m_error) ||
            !limits.checkTopicCount(++m_topicsMade, &m_error))
            return false;
        MindMapNode *node = addNodeLoadingAtLocation(QPointF());
        node->linkToParent(parent);
        node->setText(label, TextFormatPlain);
        node->applyDefaultWrap(false);
        // Only destinations in this document have a page here; links to other files get none.
        if (item.externalFileName().isEmpty()) {
            if (const QSharedPointer<const Poppler::LinkDestination> destination = item.destination();
                destination && destination->pageNumber() > 0)
                linkNode(node, pageLink(m_path, destination->pageNumber()));
        }
        if (item.hasChildren() && !emitOutline(item.children(), node, depth + 1))
            return false;
    }
    return true;
}

} // namespace quorvix

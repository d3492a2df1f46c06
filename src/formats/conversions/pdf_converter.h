#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include "formats/document/mind_map_filer_base.h"
#include "platform/quorvix_error.h"

namespace Poppler {
class OutlineItem;
}

namespace quorvix {

// Turns a PDF document's outline (its bookmarks) into a map: a central theme named after the file
// and linked to it, one topic per outline entry linked to the entry's page ("path#page=n", n from
// 1). A PDF in a cloud gets cloud document links, a local one web links to its path.
class PdfConverter : public MindMapImporterBase {
public:
    PdfConverter(MindMap *mindMap, const QByteArray &pdfData, const QString &path, bool isCloud);

    // Reads the outline into a new map and answers the map's XML document; null when the data is
    // no readable PDF or lies beyond the import limits (error filled).
    static QByteArray qvrxDataFromPdf(const QByteArray &pdfData, const QString &path, bool isCloud,
                                      QuorvixError *error = nullptr);

    // The importer hook, run by MindMap::importWithImporter while the map is loading.
    bool importMindMap() override;

    // Why the last import failed.
    const QuorvixError &error() const { return m_error; }

    // "path#page=n".
    static QString pageLink(const QString &path, int pageNumber);

private:
    bool emitOutline(const QList<Poppler::OutlineItem> &items, MindMapNode *parent, int depth);
    void linkNode(MindMapNode *node, const QString &link) const;

    QString m_path;
    bool m_isCloud;
    QByteArray m_pdfData;
    QuorvixError m_error;
    qint64 m_topicsMade = 0;
    QSet<QByteArray> m_emittedLists; // keys of the outline lists emitted so far
};

} // namespace quorvix

#pragma once

#include <QByteArray>
#include <QList>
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
    // One outline entry to become a topic: its label, its page (0 for none) and the entry it
    // belongs below (-1 for the central theme).
    struct OutlineEntry {
        QString label;
        int pageNumber;
        qsizetype parent;
    };
    // Adds the entries of `items` and of their children, depth first; false (error filled) beyond
    // the import limits. `collected` holds the keys of the lists read so far.
    bool collectOutline(const QList<Poppler::OutlineItem> &items, qsizetype parent, int depth,
                        QList<OutlineEntry> &entries, QSet<QByteArray> &collected);
    void linkNode(MindMapNode *node, const QString &link) const;

    QString m_path;
    bool m_isCloud;
    QByteArray m_pdfData;
    QuorvixError m_error;
};

// Silences Poppler's own reports of a damaged document (every reader of PDFs answers for it
// itself); once per process, before the first document is read.
void quietPoppler();

} // namespace quorvix

/*
 * Walks the nodes of a map and rewrites their diagram links, voice memos and picture links
 * relative to the map's folder. The storage works out each relative path, and a result is taken
 * only when it starts with a dot; otherwise the link stays untouched and uncounted. Diagram links
 * hold a bare path, while the other two hold full cloud links that are taken apart and rebuilt.
 */
#include "store/cloud_link_converter.h"

#include "model/diagram_link.h"
#include "model/mind_map.h"
#include "model/mind_map_image.h"
#include "model/mind_map_node.h"
#include "store/external_provider.h"
#include "store/mind_map_storage.h"
#include "store/protocol_utils.h"

namespace quorvix {

CloudLinkConverter::CloudLinkConverter(MindMap *mindMap, MindMapStorage *storage)
    : m_mindMap(mindMap), m_storage(storage) {}

qint64 CloudLinkConverter::makeLinksRelative(MindMap *mindMap, MindMapStorage *storage) {
    // The cast decides whether the map belongs to such a provider; a null provider fails it as
    // well.
    if (!mindMap || !storage || !dynamic_cast<ExternalProvider *>(storage->provider()))
        return 0;
    return CloudLinkConverter(mindMap, storage).makeCloudLinksRelative();
}

qint64 CloudLinkConverter::makeCloudLinksRelative() {
    // Starting from zero makes a second run on the same converter count only its own changes.
    m_convertedLinks = 0;
    if (!m_mindMap || !m_storage)
        return 0;
    // A copy: the list stays as it is while links change, but nothing may shift under us.
    const QList<MindMapNodePtr> nodes = m_mindMap->nodes();
    for (const MindMapNodePtr &node : nodes) {
        convertDiagramLink(node.get());
        convertVoiceMemo(node.get());
        convertImageLinks(node.get());
    }
    return m_convertedLinks;
}

// Needs a storage to be set, as do the other convert methods; only the two entry points check for
// it. A path already starting with a dot is left alone, so a converted link is not converted
// again.
void CloudLinkConverter::convertDiagramLink(MindMapNode *node) {
    DiagramLink *link = node ? node->diagramLink() : nullptr;
    if (!link || (link->linkType() != LinkCloudMap && link->linkType() != LinkCloudDocument))
        return;
    const QString path = link->pathBasedLink();
    // Only a provider path (from the provider's root) can share the map's folder.
    if (path.isEmpty() || path.startsWith(QLatin1Char('.')) || !path.startsWith(QLatin1Char('/')))
        return;
    const QString relative = m_storage->makeCloudLinkRelative(path);
    if (!relative.startsWith(QLatin1Char('.')))
        return;
    link->setPathBasedLink(relative);
    ++m_convertedLinks;
}

QString CloudLinkConverter::relativeCloudLink(const QString &link) const {
    QString protocol, path;
    if (!ProtocolUtils::convertLink(link, &protocol, &path) ||
        QString::compare(protocol, ProtocolUtils::CloudProtocol, Qt::CaseInsensitive) != 0 ||
        path.isEmpty() || path.startsWith(QLatin1Char('.')))
        return QString();
    // The path is expanded by the storage first, a step that diagram links do not need because
    // they already start at the provider's root.
    const QString relative = m_storage->makeCloudLinkRelative(m_storage->expandCloudLink(path));
    if (!relative.startsWith(QLatin1Char('.')))
        return QString();
    return ProtocolUtils::buildCloudLink(relative);
}

// The setter runs before this returns, so the callers' lambdas can capture plain pointers to the
// node or image.
template <typename Set> void CloudLinkConverter::convertCloudLink(const QString &link, Set set) {
    const QString converted = relativeCloudLink(link);
    if (converted.isNull())
        return;
    set(converted);
    ++m_convertedLinks;
}

void CloudLinkConverter::convertVoiceMemo(MindMapNode *node) {
    if (node && node->hasVoiceMemo())
        convertCloudLink(node->voiceMemo(), [node](const QString &link) { node->setVoiceMemo(link); });
}

void CloudLinkConverter::convertImageLinks(MindMapNode *node) {
    if (!node)
        return;
    // One node may hold several pictures, and each rewritten link counts separately.
    for (const ContainedElementPtr &element : node->containedElements()) {
        auto *image = dynamic_cast<MindMapImage *>(element.get());
        if (image && !image->imageLink().isEmpty())
            convertCloudLink(image->imageLink(), [image](const QString &link) { image->setImageLink(link); });
    }
}

} // namespace quorvix

// Topic properties: icon, picture, links, branch border, colours, pictures in the
// store and the pending derived updates.
#include "model/mind_map_node.h"

#include <QFileInfo>

#include "model/contained_element.h"
#include "model/diagram_link.h"
#include "model/mind_map.h"
#include "model/node_hull_style.h"
#include "model/node_icon.h"
#include "styles/style_sheet.h"

namespace quorvix {

// ---- icon and picture -----------------------------------------------------

QString MindMapNode::iconName() const {
    return m_icon ? m_icon->imageName() : QStringLiteral("");
}

void MindMapNode::setIconName(const QString &name) {
    if (name == iconName())
        return;
    m_icon.reset();
    if (!name.isEmpty()) {
        if (CustomIcon::isCustomIconImageName(name))
            m_icon = std::make_unique<CustomIcon>(this, name);
        else
            m_icon = std::make_unique<StockIcon>(name);
    }
    includeNodeUpdateState(NodeUpdateSize);
    if (!m_isLoading)
        if (MindMap *map = mindMap())
            map->invalidateSearchMatches();
}

void MindMapNode::nodeIconChanged(NodeIcon *) {
    includeNodeUpdateState(NodeUpdateSize);
}

void MindMapNode::collectReferencedIcons(QSet<QString> &names) const {
    if (m_icon)
        names.insert(m_icon->imageName());
}

QString MindMapNode::embeddedImageName() const {
    return m_embeddedImage ? m_embeddedImage->embeddedHash() : QStringLiteral("");
}

void MindMapNode::setEmbeddedImageName(const QString &imageHash) {
    if (imageHash == embeddedImageName())
        return;
    m_embeddedImage.reset();
    if (!imageHash.isEmpty()) {
        m_embeddedImage = std::make_unique<EmbeddedImage>(this, imageHash);
        nodeIconChanged(m_embeddedImage.get());
    } else {
        includeNodeUpdateState(NodeUpdateSize | NodeUpdateDisplayText);
    }
}

// ---- hyperlink ------------------------------------------------------------

namespace {
// The topic's link replaced by none, or when `linked` by a new one that `setUp` points.
template <class SetUp>
void replaceLink(MindMapNode *node, std::unique_ptr<DiagramLink> &link, bool linked, SetUp setUp) {
    link.reset();
    if (linked) {
        link = std::make_unique<DiagramLink>(node);
        setUp(*link);
    }
    node->includeNodeUpdateState(NodeUpdateSize);
}
} // namespace

void MindMapNode::linkToLocalMap(const QString &mapGuid, const QString &element, bool hotLinked) {
    replaceLink(this, m_diagramLink, !mapGuid.isEmpty(), [&](DiagramLink &link) {
        link.linkToLocalMap(mapGuid, element, hotLinked);
    });
}

void MindMapNode::linkToURL(const QString &url) {
    replaceLink(this, m_diagramLink, !url.isEmpty(), [&](DiagramLink &link) {
        link.linkToURL(url);
    });
}

void MindMapNode::linkToCloudMap(const QString &path, const QString &nativeLink, const QString &element) {
    replaceLink(this, m_diagramLink, !path.isEmpty() || !nativeLink.isEmpty(), [&](DiagramLink &link) {
        link.linkToCloudMap(path, nativeLink, element);
    });
}

void MindMapNode::linkToCloudDocument(const QString &path, const QString &nativeLink) {
    replaceLink(this, m_diagramLink, !path.isEmpty(), [&](DiagramLink &link) {
        if (QFileInfo(path).suffix() == QLatin1String("qvrx"))
            link.linkToCloudMap(path, nativeLink, QString());
        else
            link.linkToCloudDocument(path, nativeLink);
    });
}

void MindMapNode::linkToFileURL(const QUrl &url, const QString &path, const QString &element) {
    replaceLink(this, m_diagramLink, !path.isEmpty(), [&](DiagramLink &link) {
        link.linkToFileURL(url, path, element);
    });
}

void MindMapNode::linkToPhoneContact(const QString &contactId, const QString &imageHash) {
    replaceLink(this, m_diagramLink, !contactId.isEmpty(), [&](DiagramLink &link) {
        link.linkToPhoneContact(contactId, imageHash);
    });
}

void MindMapNode::linkToEmailContact(const QString &contactId, const QString &imageHash) {
    replaceLink(this, m_diagramLink, !contactId.isEmpty(), [&](DiagramLink &link) {
        link.linkToEmailContact(contactId, imageHash);
    });
}

void MindMapNode::clearHyperlink() {
    if (!m_diagramLink)
        return;
    m_diagramLink.reset();
    includeNodeUpdateState(NodeUpdateSize);
}

void MindMapNode::refreshDiagramLink() {
    if (m_diagramLink)
        m_diagramLink->updateStatus();
}

bool MindMapNode::isHotLinked() const {
    return m_diagramLink && m_diagramLink->isHotLink();
}

void MindMapNode::setIsHotLinked(bool hot) {
    if (m_diagramLink)
        m_diagramLink->setIsHotLink(hot);
}

void MindMapNode::setVoiceMemo(const QString &memo) {
    if (memo == m_voiceMemo && memo.isNull() == m_voiceMemo.isNull())
        return;
    m_voiceMemo = memo;
    if (!m_isLoading)
        includeNodeUpdateState(NodeUpdateSize);
}

// ---- branch border --------------------------------------------------------

void MindMapNode::setHullColor(const Color &color) {
    m_hullColor = color;
    if (MindMap *map = mindMap(); map && !color.isClear())
        map->noteHullColorSet();
}

void MindMapNode::setHullStyle(std::shared_ptr<NodeHullStyle> style) {
    if (style == m_hullStyle)
        return;
    m_hullStyle = std::move(style);
    if (!m_isLoading)
        includeNodeUpdateState(NodeUpdateSize);
}

NodeHullStyle *MindMapNode::assureHullStyle() {
    if (!m_hullStyle)
        setHullStyle(std::make_shared<NodeHullStyle>());
    return m_hullStyle.get();
}

int MindMapNode::hullLevel() const {
    if (!m_hullStyle)
        return 0;
    int level = 1;
    for (const MindMapNode *p = m_parent; p; p = p->m_parent)
        if (p->m_hullStyle)
            ++level;
    return level;
}

// ---- colours --------------------------------------------------------------

void MindMapNode::setColorSchemeFillColor(const Color &color) {
    if (color == m_colorSchemeFillColor)
        return;
    m_colorSchemeFillColor = color;
    includeNodeUpdateState(NodeUpdateAppearance);
}

void MindMapNode::setColorSchemeStrokeColor(const Color &color) {
    if (color == m_colorSchemeStrokeColor)
        return;
    m_colorSchemeStrokeColor = color;
    includeNodeUpdateState(NodeUpdateAppearance);
}

void MindMapNode::setColorSchemeTextColor(const Color &color) {
    if (color == m_colorSchemeTextColor)
        return;
    m_colorSchemeTextColor = color;
    includeNodeUpdateState(NodeUpdateDisplayText);
}

// ---- pictures in the image store ------------------------------------------

bool MindMapNode::containsImages() const {
    if (m_icon && m_icon->isCustomIcon())
        return true;
    if (m_diagramLink && m_diagramLink->icon()->isCustomIcon())
        return true;
    if (hasCustomImages() || m_embeddedImage)
        return true;
    return !linkImageKey().isEmpty();
}

QString MindMapNode::linkImageKey() const {
    // A contact link's picture is named like a custom icon: "#" and the key.
    if (m_diagramLink && CustomIcon::isCustomIconImageName(m_diagramLink->imageHash()))
        return m_diagramLink->imageHash().mid(1);
    return QString();
}

void MindMapNode::collectReferencedImages(QSet<QString> &keys) {
    for (const ContainedElementPtr &element : containedElements())
        element->collectReferencedImages(keys);
    if (auto *custom = dynamic_cast<CustomIcon *>(m_icon.get()))
        keys.insert(custom->imageHash());
    if (m_embeddedImage)
        keys.insert(m_embeddedImage->embeddedHash());
    if (const QString linkKey = linkImageKey(); !linkKey.isEmpty())
        keys.insert(linkKey);
    if (m_diagramLink)
        if (auto *custom = dynamic_cast<CustomIcon *>(m_diagramLink->icon()))
            keys.insert(custom->imageHash());
}

void MindMapNode::customImagesChanged(const QString &imageHash, int operation) {
    CompositeElement::customImagesChanged(imageHash, operation);
    if (m_icon)
        m_icon->customImagesChanged(imageHash, operation);
    if (m_diagramLink)
        m_diagramLink->icon()->customImagesChanged(imageHash, operation);
    if (m_embeddedImage)
        m_embeddedImage->customImagesChanged(imageHash, operation);
    // The icons keep no picture of their own: a picture they show that was
    // stored or deleted means measuring and drawing the topic again.
    auto shows = [&imageHash](const QString &key) { return !key.isEmpty() && key == imageHash; };
    auto *custom = dynamic_cast<CustomIcon *>(m_icon.get());
    if ((custom && shows(custom->imageHash())) || (m_embeddedImage && shows(m_embeddedImage->imageHash())) ||
        (m_diagramLink && shows(m_diagramLink->iconImageHash())))
        nodeIconChanged(nullptr);
}

// ---- derived state --------------------------------------------------------

void MindMapNode::includeNodeUpdateState(quint64 bits) {
    if (m_isLoading)
        return;
    if (MindMap *map = mindMap())
        map->noteContentChanged();
    m_onlyMoved = false;
    if ((m_updateState & bits) == bits)
        return;
    if (m_updateState != 0) {
        setUpdateState(m_updateState | bits);
        return;
    }
    setUpdateState(bits);
    if (!m_validatingState)
        if (MindMap *map = mindMap()) {
            // What the box shows, not (yet) its size: the validation finds out.
            if (bits == NodeUpdateDisplayText)
                map->topicDisplayChanged(this);
            else
                map->elementInvalidated(this);
        }
}

void MindMapNode::styleSheetDefaultsApplied() {
    if (m_updateState & NodeUpdateStyleSheetDefaults)
        setUpdateState(m_updateState & ~quint64(NodeUpdateStyleSheetDefaults));
}

void MindMapNode::invalidateAutoNumberPath() {
    if (m_isLoading)
        return;
    // Marks the topic and its whole branch. A topic whose outline number is
    // already pending had its branch marked with it (a topic joining a branch is
    // marked by insertChildNode), so the walk stops there: a structural change
    // costs only the part of the branch that was up to date, and building a
    // large map stays linear.
    if (m_updateState & NodeUpdateOutlineNumber)
        return;
    QList<MindMapNode *> stack{this};
    while (!stack.isEmpty()) {
        MindMapNode *node = stack.takeLast();
        if (node->m_updateState & NodeUpdateOutlineNumber)
            continue;
        node->includeNodeUpdateState(NodeUpdateOutlineNumber);
        for (const MindMapNodePtr &child : std::as_const(node->m_children))
            stack.append(child.get());
    }
}

} // namespace quorvix

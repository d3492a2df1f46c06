#include "model/diagram_link.h"

#include "model/node_icon.h"

namespace quorvix {

void DiagramLink::linkToLocalMap(const QString &mapGuid, const QString &element, bool hotLinked) {
    m_linkType = LinkLocalMap;
    m_linkID = mapGuid;
    m_element = element;
    m_isHotLink = hotLinked;
}

void DiagramLink::linkToURL(const QString &url) {
    m_linkType = LinkURL;
    m_linkID = url;
}

void DiagramLink::linkToCloudMap(const QString &path, const QString &nativeLink, const QString &element) {
    m_linkType = LinkCloudMap;
    m_linkID = path;
    m_nativeLink = nativeLink;
    m_element = element;
}

void DiagramLink::linkToCloudDocument(const QString &path, const QString &nativeLink) {
    m_linkType = LinkCloudDocument;
    m_linkID = path;
    m_nativeLink = nativeLink;
}

void DiagramLink::linkToFileURL(const QString &url, const QString &path, const QString &element) {
    // A file address becomes a link to a document (or a map) beside the map.
    Q_UNUSED(url);
    if (path.endsWith(QLatin1String(".qvrx"), Qt::CaseInsensitive))
        linkToCloudMap(path, QString(), element);
    else
        linkToCloudDocument(path, QString());
}

void DiagramLink::linkToPhoneContact(const QString &contactId, const QString &imageHash) {
    m_linkType = LinkPhoneContact;
    m_linkID = contactId;
    m_imageHash = imageHash;
}

void DiagramLink::linkToEmailContact(const QString &contactId, const QString &imageHash) {
    m_linkType = LinkEmailContact;
    m_linkID = contactId;
    m_imageHash = imageHash;
}

QString DiagramLink::iconImageHash() const {
    if (!m_isValid || (m_linkType != LinkPhoneContact && m_linkType != LinkEmailContact) ||
        !CustomIcon::isCustomIconImageName(m_imageHash))
        return QString();
    return m_imageHash.mid(CustomIconNamePrefix.size());
}

} // namespace quorvix

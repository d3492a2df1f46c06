#pragma once

#include <QString>

namespace quorvix {

class MindMapNode;

enum DiagramLinkType : qint32 {
    LinkLocalMap = 0,
    LinkURL = 1,
    LinkCloudMap = 2,
    LinkCloudDocument = 3,
    LinkPhoneContact = 4,
    LinkEmailContact = 5,
};

// A topic's one hyperlink: the record of what the map file stores for its kind.
class DiagramLink {
public:
    explicit DiagramLink(MindMapNode *node = nullptr) : m_node(node) {}

    void linkToLocalMap(const QString &mapGuid, const QString &element, bool hotLinked);
    void linkToURL(const QString &url);
    void linkToCloudMap(const QString &path, const QString &nativeLink, const QString &element);
    void linkToCloudDocument(const QString &path, const QString &nativeLink);
    void linkToFileURL(const QString &url, const QString &path, const QString &element);
    void linkToPhoneContact(const QString &contactId, const QString &imageHash);
    void linkToEmailContact(const QString &contactId, const QString &imageHash);
    // Rechecks whether the target is still valid.
    virtual void updateStatus() {}
    virtual ~DiagramLink() = default;

    MindMapNode *node() const { return m_node; }
    void forgetNode() { m_node = nullptr; }
    DiagramLinkType linkType() const { return m_linkType; }
    const QString &linkID() const { return m_linkID; }
    const QString &nativeLink() const { return m_nativeLink; }
    const QString &element() const { return m_element; }
    const QString &imageHash() const { return m_imageHash; }
    // The image key of the picture the link icon shows: a valid contact link's
    // picture ("#" and the key in the map's store); empty for every other link.
    QString iconImageHash() const;
    const QString &title() const { return m_title; }
    bool isHotLink() const { return m_isHotLink; }
    void setIsHotLink(bool hot) { m_isHotLink = hot; }
    bool isValid() const { return m_isValid; }
    const QString &encodedBookmark() const { return m_encodedBookmark; }
    void setEncodedBookmark(const QString &bookmark) { m_encodedBookmark = bookmark; }

private:
    MindMapNode *m_node;
    DiagramLinkType m_linkType = LinkLocalMap;
    QString m_linkID = QStringLiteral("");
    QString m_nativeLink;
    QString m_element;
    QString m_imageHash;
    QString m_title = QStringLiteral("");
    QString m_encodedBookmark;
    bool m_isHotLink = false;
    bool m_isValid = true;
};

} // namespace quorvix

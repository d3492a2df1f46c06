#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quorvix {

class MindMapNode;
class NodeIcon;

enum DiagramLinkType : qint32 {
    LinkLocalMap = 0,
    LinkURL = 1,
    LinkCloudMap = 2,
    LinkCloudDocument = 3,
    LinkPhoneContact = 4,
    LinkEmailContact = 5,
};

// A topic's one hyperlink: the record of what the map file stores for its kind,
// whether its target was found valid at the last check, the small icon that
// shows kind and state, and for a hot-linked local map link the title the
// topic's text follows. Following a link is the editor's work (through the
// checked LinkOpener); the link only holds and checks it.
class DiagramLink {
public:
    // How links find maps of the local store: the title of the map with this
    // GUID (compared ignoring case), or nullopt when there is none. The store
    // installs it; without one no local map is found.
    using LocalMapTitleLookup = std::function<std::optional<QString>(const QString &guid)>;
    static void setLocalMapTitleLookup(LocalMapTitleLookup lookup);

    // A link of a topic, or without one (the copy buffer, link dialogs).
    explicit DiagramLink(MindMapNode *node = nullptr);
    virtual ~DiagramLink();
    DiagramLink(const DiagramLink &) = delete;
    DiagramLink &operator=(const DiagramLink &) = delete;

    // Works out validity and title, remakes the icon, and when either changed
    // tells the topic (a valid hot link also sets the topic's text).
    virtual void updateStatus();
    // The other link's kind and fields (nil clears this one); its bookmark too, not its title.
    void assign(const DiagramLink *other);
    void clearLink();

    // The link-setting operations: set the kind and its fields, reset the
    // fields the kind does not use, then updateStatus.
    void linkToLocalMap(const QString &mapGuid, const QString &element, bool hotLinked);
    void linkToURL(const QString &url);
    void linkToCloudMap(const QString &path, const QString &nativeLink, const QString &element);
    void linkToCloudDocument(const QString &path, const QString &nativeLink);
    // A "qvrx" path (exact extension) makes a cloud map link keeping the
    // element, any other path a cloud document link; the address is not used.
    void linkToFileURL(const QUrl &url, const QString &path, const QString &element);
    void linkToPhoneContact(const QString &number, const QString &imageHash);
    void linkToEmailContact(const QString &address, const QString &imageHash);

    // Backslashes become "/"; a path not starting with "." or "/" and without
    // a drive letter gets a leading "/". Null counts as empty.
    static QString normalizeCloudLink(const QString &path);
    // Link text to an address: a file address when the text has the file
    // scheme or no host and names a reachable file (else null), otherwise the
    // percent-encoded address, the part after the first "#" kept as fragment.
    // A relative path is a file in `mapFolder`, the folder of the map on disk
    // that holds the link; without one it names no file (null).
    static QUrl resolveURLString(const QString &text, const QString &mapFolder = QString());

    // The stored title when valid; when not, the stored title or else the link id.
    QString title() const;
    const QString &storedTitle() const { return m_title; }
    void setHotLink(bool hot);
    // The link icon, made on first use.
    NodeIcon *icon();
    void setIcon(std::unique_ptr<NodeIcon> icon);
    void updateIcon();

    MindMapNode *node() const { return m_node; }
    void forgetNode();
    DiagramLinkType linkType() const { return m_linkType; }
    const QString &linkID() const { return m_linkID; }
    void setLinkID(const QString &linkID);
    // Another name for the link id (cloud links rewritten relative to a new folder).
    const QString &pathBasedLink() const { return m_linkID; }
    void setPathBasedLink(const QString &path) { setLinkID(path); }
    const QString &nativeLink() const { return m_nativeLink; }
    void setNativeLink(const QString &nativeLink) { m_nativeLink = nativeLink; }
    const QString &element() const { return m_element; }
    void setElement(const QString &element);
    const QString &imageHash() const { return m_imageHash; }
    void setImageHash(const QString &imageHash);
    // The image key of the picture the link icon shows: a valid contact link's
    // picture ("#" and the key in the map's store); empty for every other link.
    QString iconImageHash() const;
    bool isHotLink() const { return m_isHotLink; }
    void setIsHotLink(bool hot) { m_isHotLink = hot; }
    bool isValid() const { return m_isValid; }
    const QString &encodedBookmark() const { return m_encodedBookmark; }
    void setEncodedBookmark(const QString &bookmark) { m_encodedBookmark = bookmark; }

private:
    void setKind(DiagramLinkType type, const QString &linkID);

    QString m_title = QStringLiteral("");
    bool m_isValid = false;
    MindMapNode *m_node;
    std::unique_ptr<NodeIcon> m_icon;
    QString m_iconKey; // what m_icon was made for: made again only when that changes
    bool m_isHotLink = false;
    DiagramLinkType m_linkType = LinkLocalMap;
    QString m_linkID = QStringLiteral("");
    QString m_nativeLink;
    QString m_element;
    QString m_encodedBookmark;
    QString m_imageHash;
};

} // namespace quorvix

/*
 * Keeps one link's kind, target fields, validity and icon in step. The linkTo methods reset the
 * fields through setKind, fill in their own, and finish with updateStatus, which judges validity,
 * picks the icon through updateIcon and tells the node when something it shows has changed. Only
 * local map links are looked up, through a lookup shared by the whole process; the other kinds
 * count as valid once they hold a target. resolveURLString works apart from this state and is
 * where a file's existence is checked.
 */
#include "model/diagram_link.h"

#include <QDir>
#include <QFileInfo>

#include "model/mind_map_node.h"
#include "model/node_icon.h"

namespace quorvix {

namespace {

// A function-local static is built on first use, so the lookup can be installed or read during
// static initialisation in whatever order that runs.
DiagramLink::LocalMapTitleLookup &localMapTitleLookup() {
    static DiagramLink::LocalMapTitleLookup lookup;
    return lookup;
}

// The characters a URL fragment may hold as they are; every other byte of the
// UTF-8 text is percent-encoded (a "%" too).
bool isFragmentAllowed(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArrayView("!$&'()*+,-./:;=?@_~").contains(c);
}

// Works byte by byte on the UTF-8 form: "é" is C3 A9 and becomes "%C3%A9". Three output bytes per
// input byte is the worst case, hence the reserve.
QByteArray percentEncodeFragment(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    static const char hex[] = "0123456789ABCDEF";
    for (const char c : utf8) {
        if (isFragmentAllowed(c)) {
            out.append(c);
        } else {
            // Plain char may be signed; without the cast a byte such as C3 would be negative and
            // index before the start of hex.
            const auto u = static_cast<unsigned char>(c);
            out.append('%').append(hex[u >> 4]).append(hex[u & 0xF]);
        }
    }
    return out;
}

} // namespace

void DiagramLink::setLocalMapTitleLookup(LocalMapTitleLookup lookup) {
    localMapTitleLookup() = std::move(lookup);
}

DiagramLink::DiagramLink(MindMapNode *node) : m_node(node) {}

DiagramLink::~DiagramLink() = default;

// The node is not owned. A picture icon was given the same pointer when it was made, so both
// copies must be dropped together.
void DiagramLink::forgetNode() {
    m_node = nullptr;
    if (auto *custom = dynamic_cast<CustomIcon *>(m_icon.get()))
        custom->forgetNode();
}

// Leaves m_title and m_isValid alone; updateStatus settles them afterwards. Callers set their own
// fields after this call, since it would wipe them. The bookmark survives only a change to a cloud
// kind.
void DiagramLink::setKind(DiagramLinkType type, const QString &linkID) {
    m_linkType = type;
    m_linkID = linkID.isNull() ? QStringLiteral("") : linkID;
    m_nativeLink.clear();
    m_element.clear();
    if (type != LinkCloudMap && type != LinkCloudDocument)
        m_encodedBookmark.clear();
    m_imageHash.clear();
    m_isHotLink = false;
}

void DiagramLink::linkToLocalMap(const QString &mapGuid, const QString &element, bool hotLinked) {
    setKind(LinkLocalMap, mapGuid);
    m_element = element;
    m_isHotLink = hotLinked;
    updateStatus();
}

void DiagramLink::linkToURL(const QString &url) {
    setKind(LinkURL, url);
    updateStatus();
}

void DiagramLink::linkToCloudMap(const QString &path, const QString &nativeLink, const QString &element) {
    setKind(LinkCloudMap, normalizeCloudLink(path));
    m_nativeLink = nativeLink;
    m_element = element;
    updateStatus();
}

void DiagramLink::linkToCloudDocument(const QString &path, const QString &nativeLink) {
    setKind(LinkCloudDocument, normalizeCloudLink(path));
    m_nativeLink = nativeLink;
    updateStatus();
}

void DiagramLink::linkToFileURL(const QUrl &, const QString &path, const QString &element) {
    if (QFileInfo(path).suffix() == QLatin1String("qvrx"))
        linkToCloudMap(path, QString(), element);
    else
        linkToCloudDocument(path, QString());
}

void DiagramLink::linkToPhoneContact(const QString &number, const QString &imageHash) {
    setKind(LinkPhoneContact, number);
    m_imageHash = imageHash;
    updateStatus();
}

void DiagramLink::linkToEmailContact(const QString &address, const QString &imageHash) {
    setKind(LinkEmailContact, address);
    m_imageHash = imageHash;
    updateStatus();
}

// The title is emptied first because updateStatus keeps the old one when no map is found. The
// empty GUID never reaches the lookup, so the link ends up invalid.
void DiagramLink::clearLink() {
    m_title = QStringLiteral("");
    linkToLocalMap(QStringLiteral(""), QString(), false);
}

void DiagramLink::assign(const DiagramLink *other) {
    if (!other) {
        clearLink();
        return;
    }
    switch (other->m_linkType) {
    case LinkLocalMap:
        linkToLocalMap(other->m_linkID, other->m_element, other->m_isHotLink);
        break;
    case LinkURL:
        linkToURL(other->m_linkID);
        break;
    case LinkCloudMap:
        linkToCloudMap(other->m_linkID, other->m_nativeLink, other->m_element);
        break;
    case LinkCloudDocument:
        linkToCloudDocument(other->m_linkID, other->m_nativeLink);
        break;
    case LinkPhoneContact:
        linkToPhoneContact(other->m_linkID, other->m_imageHash);
        break;
    case LinkEmailContact:
        linkToEmailContact(other->m_linkID, other->m_imageHash);
        break;
    }
    // Comes after the switch, because setKind clears the bookmark for kinds other than the cloud
    // ones.
    m_encodedBookmark = other->m_encodedBookmark;
}

// "maps\a.qvrx" becomes "/maps/a.qvrx", while "C:\a" only becomes "C:/a". Empty stays empty, so
// updateStatus can still tell that there is no path.
QString DiagramLink::normalizeCloudLink(const QString &path) {
    QString result = path.isNull() ? QStringLiteral("") : path;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (result.isEmpty() || result.startsWith(QLatin1Char('.')) || result.startsWith(QLatin1Char('/')) ||
        (result.size() > 1 && result.at(1) == QLatin1Char(':')))
        return result;
    return QLatin1Char('/') + result;
}

QUrl DiagramLink::resolveURLString(const QString &text, const QString &mapFolder) {
    // This first parse serves only to read the scheme and host. A "#" is encoded as "%23" here, so
    // it does not start a fragment.
    const QUrl parsed = QUrl::fromEncoded(percentEncodeFragment(text), QUrl::StrictMode);
    if (parsed.isValid() && (parsed.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0 ||
                             parsed.host().isEmpty())) {
        // A "file:" address names its path; any other text without a host is taken as a path.
        const QString path = parsed.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0
                                 ? QUrl(text).toLocalFile()
                                 : text;
        if (path.isEmpty())
            return QUrl();
        // Never the program's own working folder.
        if (QFileInfo(path).isRelative() && mapFolder.isEmpty())
            return QUrl();
        // With the map folder "/home/maps", "docs/a.txt" is looked for as "/home/maps/docs/a.txt".
        const QFileInfo info =
            QFileInfo(path).isRelative() ? QFileInfo(QDir(mapFolder), path) : QFileInfo(path);
        if (!info.exists() || !info.isReadable())
            return QUrl();
        return QUrl::fromLocalFile(info.absoluteFilePath());
    }
    QByteArray encoded;
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        encoded = percentEncodeFragment(text.left(hash)) + '#' + percentEncodeFragment(text.mid(hash + 1));
    else
        encoded = percentEncodeFragment(text);
    const QUrl url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

void DiagramLink::updateStatus() {
    bool changed = false;
    bool valid = m_isValid;
    switch (m_linkType) {
    case LinkURL:
    case LinkPhoneContact:
    case LinkEmailContact:
        valid = !m_linkID.isEmpty();
        break;
    case LinkCloudMap:
    case LinkCloudDocument:
        valid = !m_linkID.isEmpty() || !m_nativeLink.isEmpty();
        break;
    case LinkLocalMap: {
        const LocalMapTitleLookup &lookup = localMapTitleLookup();
        const std::optional<QString> title =
            (lookup && !m_linkID.isEmpty()) ? lookup(m_linkID) : std::optional<QString>();
        valid = title.has_value();
        // A failed lookup leaves the last known title in place, so title() can still name a map
        // that is no longer found.
        if (title && *title != m_title) {
            m_title = *title;
            changed = true;
        }
        break;
    }
    // A kind outside the enum leaves validity, icon and node untouched.
    default:
        return;
    }
    if (valid != m_isValid)
        changed = true;
    m_isValid = valid;
    // Must be read before updateIcon, which may destroy the current icon. A link without an icon
    // counts as zero-sized.
    const QSizeF previous = m_icon ? m_icon->size() : QSizeF(0, 0);
    updateIcon();
    // Returning here when nothing changed spares the node needless updates. updateIcon always
    // leaves an icon behind, so m_icon can be dereferenced.
    if (!changed && m_icon->size() == previous)
        return;
    if (m_node) {
        if (m_isHotLink && m_isValid && m_linkType == LinkLocalMap)
            m_node->setText(m_title, TextFormatPlain);
        m_node->nodeIconChanged(m_icon.get());
    }
}

// The key must tell apart every icon the branches below can make, tested in the same order; a new
// icon kind needs both, or the old icon would stay. For a valid contact, a new picture hash
// changes the "picture:" key and so forces a new icon.
void DiagramLink::updateIcon() {
    const bool contact = m_linkType == LinkPhoneContact || m_linkType == LinkEmailContact;
    // A map's title changing asks every link of it again: most icons stay as they are.
    const QString key = !m_isValid                         ? QStringLiteral("invalid")
                        : contact && !m_imageHash.isEmpty() ? QStringLiteral("picture:") + m_imageHash
                        : contact                           ? QStringLiteral("contact")
                                                            : QStringLiteral("link");
    if (m_icon && key == m_iconKey)
        return;
    m_iconKey = key;
    if (!m_isValid)
        m_icon = std::make_unique<LinkIcon>(QStringLiteral("link_invalid_32"));
    else if (contact && !m_imageHash.isEmpty())
        m_icon = std::make_unique<CustomIcon>(m_node, m_imageHash, 3.0, 0.0);
    else if (contact)
        m_icon = std::make_unique<LinkIcon>(QStringLiteral("ic8_96_id_card"));
    else
        m_icon = std::make_unique<LinkIcon>(QStringLiteral("link_32"));
}

QString DiagramLink::title() const {
    if (m_isValid || !m_title.isEmpty())
        return m_title;
    return m_linkID;
}

void DiagramLink::setHotLink(bool hot) {
    if (hot == m_isHotLink)
        return;
    m_isHotLink = hot;
    updateStatus();
}

// Does not check the target: a link never updated starts as invalid and gets the invalid icon. The
// link owns the result, and the pointer dies when updateIcon or setIcon replaces the icon.
NodeIcon *DiagramLink::icon() {
    if (!m_icon)
        updateIcon();
    return m_icon.get();
}

// No key built by updateIcon is empty, so the cleared key can never match. The node is not told of
// the new icon.
void DiagramLink::setIcon(std::unique_ptr<NodeIcon> icon) {
    m_icon = std::move(icon);
    m_iconKey.clear(); // made elsewhere: the next update makes its own
}

// Like setElement and setImageHash, changes only the field. Validity and icon keep the result of
// the last check until updateStatus runs.
void DiagramLink::setLinkID(const QString &linkID) {
    if (linkID != m_linkID)
        m_linkID = linkID;
}

void DiagramLink::setElement(const QString &element) {
    if (element != m_element)
        m_element = element;
}

void DiagramLink::setImageHash(const QString &imageHash) {
    if (imageHash != m_imageHash)
        m_imageHash = imageHash;
}

// The kind and validity tests mirror updateIcon: an invalid contact shows the invalid icon, so it
// reports no picture even though its hash is still stored.
QString DiagramLink::iconImageHash() const {
    if (!m_isValid || (m_linkType != LinkPhoneContact && m_linkType != LinkEmailContact) ||
        !CustomIcon::isCustomIconImageName(m_imageHash))
        return QString();
    return m_imageHash.mid(CustomIconNamePrefix.size());
}

} // namespace quorvix

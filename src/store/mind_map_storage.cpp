/*
 * Base behaviour of an open map's storage: its identity, its open state, its ties to a provider
 * and a delegate, and the links between maps. A storage is created, then enters the provider's
 * list through registerWithProvider(), and leaves through dispose(), which cuts both ties. Cloud
 * links are expanded or made relative against the storage's own path, while links of local maps
 * pass through unchanged.
 */
#include "store/mind_map_storage.h"

#include <QCoreApplication>
#include <QDir>

#include "base/string_helpers.h"
#include "model/feedback_center.h"
#include "platform/string_table.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_storage_delegate.h"

namespace quorvix {

namespace {

// The folder part of a provider path ("" when it has no "/").
QString folderOfPath(const QString &path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    // "/a" lies in the root; cutting at the slash would give "", which means no folder at all. For
    // "/a/b" the result is "/a".
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

} // namespace

MindMapStorage::MindMapStorage(MindMapProvider *provider, const QString &id)
    : m_provider(provider), m_id(id) {}

MindMapStorage::~MindMapStorage() = default;

// Needs a storage already owned by a shared_ptr, because shared_from_this() throws otherwise; it
// can't be called from the constructor.
void MindMapStorage::registerWithProvider() {
    if (m_provider)
        m_provider->addStorage(shared_from_this());
}

QString MindMapStorage::providerId() const {
    return m_provider ? m_provider->id() : QStringLiteral("");
}

bool MindMapStorage::isEqual(const MindMapProvider *provider, const QString &id) const {
    // A null id equals nothing, so two storages that have no id yet are not taken for the same
    // map.
    return provider && provider == m_provider && !id.isNull() && !m_id.isNull() && id == m_id;
}

void MindMapStorage::changeId(const QString &newId) {
    const QString oldId = m_id;
    if (!oldId.isNull() && oldId == newId)
        return;
    // The new id is in place before the editors are told. A first id, or a change to a null one,
    // is no rename and goes unannounced.
    m_id = newId;
    if (!oldId.isNull() && !newId.isNull())
        EditorInterfaces::mindMapRenamed(m_provider, oldId, newId);
}

void MindMapStorage::setInRecycler(bool inRecycler) {
    if (m_inRecycler == inRecycler)
        return;
    m_inRecycler = inRecycler;
    if (m_delegate)
        m_delegate->recyclerStatusChanged(this);
}

void MindMapStorage::open() {
    m_isOpen = true;
}

void MindMapStorage::close() {
    m_isOpen = false;
}

void MindMapStorage::dispose() {
    // Keeps the storage alive until the end even when the provider's list held
    // the last reference to it.
    const std::shared_ptr<MindMapStorage> keepAlive = weak_from_this().lock();
    // The delegate lets go first, and close() runs while the provider is still set.
    dropReferences();
    if (m_isOpen)
        close();
    if (MindMapProvider *provider = m_provider) {
        // Cleared before the call, so that a nested dispose() finds no provider and doesn't remove
        // the storage twice. dropReferences() treats the delegate the same way.
        m_provider = nullptr;
        provider->removeStorage(this);
    }
}

bool MindMapStorage::reopen() {
    // A closed storage stays closed and still counts as success.
    if (!m_isOpen)
        return true;
    close();
    open();
    return m_isOpen;
}

void MindMapStorage::dropReferences() {
    if (MindMapStorageDelegate *delegate = m_delegate) {
        m_delegate = nullptr;
        delegate->dropStorage(this);
    }
}

void MindMapStorage::runLater(std::function<void()> call) {
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    // The queued call holds only a weak pointer, so it doesn't prolong the storage's life; if the
    // storage is gone by then, the call is dropped. Without an application object nothing is
    // queued.
    const std::weak_ptr<MindMapStorage> self = weak_from_this();
    QMetaObject::invokeMethod(
        application,
        [self, call = std::move(call)] {
            if (self.lock())
                call();
        },
        Qt::QueuedConnection);
}

void MindMapStorage::announceConflictCopy(const char *messageKey, const QString &kept, const QString &copy) {
    const QString title = localizedString(QStringLiteral("conflict_copy_title"));
    // Both names go in with one arg() call, so a "%1" or "%2" inside a file name is not taken for
    // a placeholder.
    const QString message = localizedString(QString::fromLatin1(messageKey)).arg(kept, copy);
    FeedbackCenter &feedback = FeedbackCenter::feedbackCenter();
    feedback.addItemWithTitle(title, message, FeedbackStateWarning);
    feedback.showEditorNotification(title, message, FeedbackStateWarning);
}

void MindMapStorage::externallyChanged() {
    if (m_delegate)
        m_delegate->externallyChanged(this);
}

bool MindMapStorage::isLocalMindMap() const {
    return m_provider && m_provider->isLocal();
}

// Writes nothing and reports failure, leaving error untouched.
bool MindMapStorage::commitMindMap(MindMap *mindMap, MapSlides *slides, QuorvixError *error) {
    (void)mindMap;
    (void)slides;
    (void)error;
    return false;
}

QString MindMapStorage::ownPath() const {
    // Without a provider the id itself serves as the path.
    return m_provider ? m_provider->buildPathBasedLink(m_id) : m_id;
}

QString MindMapStorage::expandCloudLink(const QString &link) const {
    if (isLocalMindMap() || link.isEmpty())
        return link;
    if (link.startsWith(QLatin1Char('.'))) {
        const QString path = ownPath();
        if (link == QLatin1String("."))
            return path;
        const QString folder = folderOfPath(path);
        // With no folder the link stays relative; prefixing "/" would turn "./b" into "/b".
        if (folder.isEmpty())
            return QDir::cleanPath(link);
        // From "/maps/a", the link "../b" becomes "/maps/../b" and is cleaned to "/b".
        return QDir::cleanPath(folder + QLatin1Char('/') + link);
    }
    // Links without a leading dot count from the root: "b" becomes "/b".
    if (!link.startsWith(QLatin1Char('/')))
        return QLatin1Char('/') + link;
    return link;
}

QString MindMapStorage::makeCloudLinkRelative(const QString &path) const {
    if (isLocalMindMap() || path.isEmpty())
        return path;
    const QString own = ownPath();
    const bool caseSensitive = m_provider && m_provider->hasCaseSensitivePathLinks();
    // A link to the map itself becomes ".", which expandCloudLink() turns back into the own path.
    if (QString::compare(path, own, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0)
        return QStringLiteral(".");
    return makeFileRelativeToDirectory(path, folderOfPath(own), caseSensitive);
}

QString MindMapStorage::makeCloudLinkRelative(const QString &path, const QString &cloudDirectory,
                                              const MindMapProvider *provider) {
    // Without a directory there is nothing to be relative to, so the path is returned as it is. A
    // null provider is treated as not local and case-insensitive.
    if ((provider && provider->isLocal()) || path.isEmpty() || cloudDirectory.isEmpty())
        return path;
    const bool caseSensitive = provider && provider->hasCaseSensitivePathLinks();
    return makeFileRelativeToDirectory(path, cloudDirectory, caseSensitive);
}

} // namespace quorvix

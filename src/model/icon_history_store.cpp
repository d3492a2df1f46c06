/*
 * Remembers recently picked icons, newest first, as pairs of a provider and an icon name, and
 * keeps them in an XML file. A pick moves or adds an entry and then runs changed(), which trims,
 * notifies and saves. Loading resolves the stored provider identifiers to the three known provider
 * instances. Entries hold plain pointers to those, so the providers must outlive the history.
 */
#include "model/icon_history_store.h"

#include <QDir>
#include <QFile>

#include "model/icon_provider.h"
#include "model/user_file_writer.h"
#include "platform/application_support_folder.h"
#include "platform/notification_center.h"
#include "platform/xml_document.h"

namespace quorvix {

namespace {
// 1 MiB; a larger file is not read at all.
constexpr qint64 kMaxHistoryFileSize = 1024 * 1024;
}

bool IconHistoryEntry::isEqualToProvider(const IconProvider *provider, const QString &name) const {
    // Providers are compared by address, but the provider itself decides whether two names mean
    // the same icon. An entry without a provider matches nothing.
    return provider == m_provider && m_provider && m_provider->iconNameIsEqualTo(m_name, name);
}

IconHistoryStore &IconHistoryStore::instance() {
    static IconHistoryStore store;
    return store;
}

IconHistoryStore::IconHistoryStore() {
    loadHistory();
}

QString IconHistoryStore::historyFilePath() {
    return QDir(applicationSupportFolder()).filePath(QStringLiteral("icon-history.xml"));
}

void IconHistoryStore::iconPicked(IconProvider *provider, const QString &name) {
    if (!provider || name.isEmpty())
        return;
    // At most one entry is moved, because the search ends at the first match. Picking c in a, b, c
    // gives c, a, b.
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (!m_items.at(i).isEqualToProvider(provider, name))
            continue;
        // Picking the newest icon again changes nothing, so neither a save nor a notification
        // follows.
        if (i == 0)
            return;
        // The entry keeps its stored name; the others keep their order.
        for (qsizetype j = i; j > 0; --j)
            m_items.swapItemsAt(j, j - 1);
        changed();
        return;
    }
    m_items.prepend(IconHistoryEntry(provider, name));
    changed();
}

void IconHistoryStore::limitNumberOfEntries() {
    while (m_items.size() > MaxEntries)
        m_items.removeLast();
}

void IconHistoryStore::changed() {
    // Trimming comes first, so that observers and the file see the same limited list. Observers
    // are told before the save.
    limitNumberOfEntries();
    NotificationCenter::defaultCenter().postNotification(IconHistoryStoreChangedNotification, this);
    saveHistory();
}

void IconHistoryStore::loadHistory() {
    // Clearing up front means that every early return below leaves an empty history rather than a
    // stale one.
    m_items.clear();
    QFile file(historyFilePath());
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxHistoryFileSize)
        return;
    const XmlDocument document = XmlDocument::fromData(file.readAll());
    if (document.isNull())
        return;
    const XmlElement root = document.rootElement();
    // The root's name is matched without regard to case; any other root means the file is ignored
    // as a whole.
    if (root.isNull() || root.name().compare(QLatin1String("icon-history"), Qt::CaseInsensitive) != 0)
        return;
    const QList<IconProvider *> providers = {&StockIconProvider::instance(), &CustomIconProvider::instance(),
                                             &EmojiIconProvider::instance()};
    for (const XmlElement icon : root.children("icon")) {
        const QString identifier = icon.attribute("provider");
        const QString name = icon.attribute("name");
        if (name.isEmpty())
            continue;
        // An entry whose identifier matches none of the providers is left out, and is gone from
        // the file after the next save.
        for (IconProvider *provider : providers)
            if (provider->identifier() == identifier) {
                m_items.append(IconHistoryEntry(provider, name));
                break;
            }
    }
    // The file may list more entries than allowed. The trimmed list is not written back or
    // announced here.
    limitNumberOfEntries();
}

bool IconHistoryStore::saveHistory() {
    XmlDocument document("icon-history");
    XmlElement root = document.rootElement();
    for (const IconHistoryEntry &entry : std::as_const(m_items)) {
        XmlElement icon = root.addChild("icon");
        // The provider is used without a null check; both places here that add entries supply one.
        icon.setAttribute("provider", entry.provider()->identifier());
        icon.setAttribute("name", entry.name());
    }
    return writeUserFile(historyFilePath(), document.toData(), IconHistoryWriteError,
                         "icon_history_not_saved");
}

} // namespace quorvix

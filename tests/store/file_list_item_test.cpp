/*
 * Checks how entries of a file list get their type from a path, how they are ordered by name or by
 * date, and how the displayed name is cut from the file name. Tables of cases feed the type and
 * order checks, and each ordered pair goes through both comparisons in both directions. The sorted
 * list and the filter are then checked on the same kind of items.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

#include "store/cloud/file_list_item.h"

using namespace quorvix;

namespace {

// Leaving out the date gives an invalid QDateTime, which stands for an item whose date is unknown.
FileListItemPtr makeListItem(FileListItemType type, const QString &name, const QDateTime &modified = {}) {
    auto item = std::make_shared<FileListItem>(type);
    item->setFileName(name);
    item->setPath(QLatin1Char('/') + name);
    item->setModified(modified);
    return item;
}

} // namespace

TEST(FileListItem, TypeFromExtensionTable) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A real directory with a map's extension is needed, since the type of a folder comes from the
    // disk and not from its name.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.qvrx")));
    const struct {
        QString path;
        FileListItemType type;
    } cases[] = {
        {QStringLiteral("/x/map.QVRX"), FileListItemType::MindMap},
        {QStringLiteral("/x/outline.Opml"), FileListItemType::Opml},
        {QStringLiteral("/x/free.mm"), FileListItemType::FreeMind},
        {QStringLiteral("/x/book.pdf"), FileListItemType::Pdf},
        {QStringLiteral("/x/photo.jpg"), FileListItemType::Image},
        {QStringLiteral("/x/PHOTO.JPEG"), FileListItemType::Image},
        {QStringLiteral("/x/picture.png"), FileListItemType::Image},
        {QStringLiteral("/x/README"), FileListItemType::Other},
        {QStringLiteral("/x/archive.zip"), FileListItemType::Other},
        {QStringLiteral("/x/archive.tar.gz"), FileListItemType::Other},
        // An existing directory is a folder whatever its name says.
        {dir.filePath(QStringLiteral("folder.qvrx")), FileListItemType::Folder},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(detectItemType(c.path), c.type);
    }
    // No extension at all, here a null string, falls to the same type as an unknown one.
    EXPECT_EQ(extensionToItemType(QString()), FileListItemType::Other);
}

TEST(FileListItem, NameAndDateOrders) {
    const QDateTime older = QDateTime::fromSecsSinceEpoch(1'000'000, QTimeZone::utc());
    const QDateTime newer = older.addDays(1);
    // Each pair is listed in the order both comparisons must give. For example, "map 9" comes
    // before "map 10" because 9 is less than 10, although plain text order would put the character
    // 1 first.
    const struct {
        const char *name;
        FileListItemPtr first;
        FileListItemPtr second;
    } cases[] = {
        {"folder b before file a", makeListItem(FileListItemType::Folder, QStringLiteral("b")),
         makeListItem(FileListItemType::MindMap, QStringLiteral("a.qvrx"))},
        {"folder b before a newer file a", makeListItem(FileListItemType::Folder, QStringLiteral("b"), older),
         makeListItem(FileListItemType::MindMap, QStringLiteral("a.qvrx"), newer)},
        {"digits by value", makeListItem(FileListItemType::MindMap, QStringLiteral("map 9.qvrx")),
         makeListItem(FileListItemType::MindMap, QStringLiteral("map 10.qvrx"))},
        {"case ignored", makeListItem(FileListItemType::MindMap, QStringLiteral("apple.qvrx")),
         makeListItem(FileListItemType::MindMap, QStringLiteral("Banana.qvrx"))},
        {"extension not compared", makeListItem(FileListItemType::Pdf, QStringLiteral("a.pdf")),
         makeListItem(FileListItemType::Opml, QStringLiteral("b.opml"))},
        {"equal dates by name", makeListItem(FileListItemType::MindMap, QStringLiteral("map 9.qvrx"), older),
         makeListItem(FileListItemType::MindMap, QStringLiteral("map 10.qvrx"), older)},
        {"a missing date by name", makeListItem(FileListItemType::MindMap, QStringLiteral("a.qvrx")),
         makeListItem(FileListItemType::MindMap, QStringLiteral("b.qvrx"), newer)},
        {"folders by name in the date order", makeListItem(FileListItemType::Folder, QStringLiteral("a"), older),
         makeListItem(FileListItemType::Folder, QStringLiteral("b"), newer)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both directions are asked because sorting needs them to agree: if one item is less than
        // the other, the other must be greater.
        EXPECT_LT(c.first->compare(*c.second), 0);
        EXPECT_GT(c.second->compare(*c.first), 0);
        EXPECT_LT(c.first->compareDate(*c.second), 0);
        EXPECT_GT(c.second->compareDate(*c.first), 0);
    }

    // Two dated files: newest first, though its name sorts last.
    const FileListItemPtr a = makeListItem(FileListItemType::MindMap, QStringLiteral("a.qvrx"), older);
    const FileListItemPtr z = makeListItem(FileListItemType::MindMap, QStringLiteral("z.qvrx"), newer);
    // The date order is reversed compared with the names: z is one day newer and comes first by
    // date, while a comes first by name.
    EXPECT_LT(z->compareDate(*a), 0);
    EXPECT_LT(a->compare(*z), 0);

    FileListItems items = {z, makeListItem(FileListItemType::Folder, QStringLiteral("m")), a};
    // True sorts by date, giving m, z, a; the folder leads in either order. False sorts by name,
    // giving m, a, z.
    sortFileListItems(items, true);
    EXPECT_EQ(items.at(0)->fileName(), QStringLiteral("m"));
    EXPECT_EQ(items.at(1)->fileName(), QStringLiteral("z.qvrx"));
    sortFileListItems(items, false);
    EXPECT_EQ(items.at(1)->fileName(), QStringLiteral("a.qvrx"));
    // Both files are maps, so the folder m is the one item the mask lets through.
    EXPECT_EQ(filterFileListItems(items, FileListAllButMapsMask).size(), 1);
}

TEST(FileListItem, JustFileNameFollowsRenames) {
    FileListItem file(FileListItemType::MindMap);
    // Just the last extension is cut, so the dot in "plan.v2" survives. Asking for the short name
    // before the second rename would expose a remembered value that is not renewed.
    file.setFileName(QStringLiteral("plan.v2.qvrx"));
    EXPECT_EQ(file.justFileName(), QStringLiteral("plan.v2"));
    file.setFileName(QStringLiteral("other.qvrx"));
    EXPECT_EQ(file.justFileName(), QStringLiteral("other"));
    FileListItem folder(FileListItemType::Folder);
    // A folder has no extension to cut: what follows its dot belongs to the name.
    folder.setFileName(QStringLiteral("notes.2024"));
    EXPECT_EQ(folder.justFileName(), QStringLiteral("notes.2024"));
}

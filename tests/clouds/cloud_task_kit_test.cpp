// What the services' tasks share: the walk of cached parents that decides
// whether an open map may have lain in a deleted folder, the walk of a
// path's folders through the cache, and the guard that keeps answers from a
// task that was renewed or went away.
#include <gtest/gtest.h>

#include <QHash>
#include <QTest>

#include <functional>
#include <memory>

#include "clouds/kit/cloud_path_resolver.h"
#include "clouds/kit/cloud_user_task.h"

namespace quorvix::test {

namespace {

// Runs the tasks' shared helpers against a small folder cache held in memory, without a service or
// a network. The helpers take the cache through a pointer and use its lookups and the folders'
// parent and root accessors, so these two structs need only offer those members. One sample tree
// feeds both the walk up through parents and the walk down along a path. The last two tests need
// no cache: they count which callbacks still arrive after a CloudTaskLife was renewed or
// destroyed.
struct KitFolder {
    QString id;
    QString name;
    QString parent;
    bool root = false;
    QString parentId() const { return parent; }
    bool isRootFolder() const { return root; }
};

// A folder cache as the kit sees one: lookups by id, names matched ignoring case.
struct KitFolderCache {
    QHash<QString, KitFolder> byId;
    void add(const QString &id, const QString &name, const QString &parent, bool root = false) {
        byId.insert(id, KitFolder{id, name, parent, root});
    }
    // The pointer leads into the hash, so folders must all be added before lookups begin; the
    // tests keep the filled cache const. An unknown id gives nullptr, which is how a chain through
    // "gone" comes to its break.
    const KitFolder *get(const QString &id) const {
        const auto it = byId.constFind(id);
        return it == byId.cend() ? nullptr : &*it;
    }
    // The parent id is compared exactly, only the name ignores case. QHash has no fixed order, so
    // two equal names under one parent would give either of them; the sample has no such pair.
    const KitFolder *findSubFolder(const QString &name, const QString &parent) const {
        for (const KitFolder &folder : byId) {
            if (folder.parent == parent && folder.name.compare(name, Qt::CaseInsensitive) == 0)
                return &folder;
        }
        return nullptr;
    }
};

// root > Projects > Notes; "Lost" hangs under a folder the cache lost; A and B are each other's parent.
KitFolderCache kitSampleFolders() {
    KitFolderCache folders;
    folders.add(QStringLiteral("root"), QString(), QString(), true);
    folders.add(QStringLiteral("P1"), QStringLiteral("Projects"), QStringLiteral("root"));
    folders.add(QStringLiteral("N1"), QStringLiteral("Notes"), QStringLiteral("P1"));
    folders.add(QStringLiteral("L1"), QStringLiteral("Lost"), QStringLiteral("gone"));
    // Has an empty parent id just like the root, and only the root flag tells them apart: a walk
    // ending here is Broken, not ReachesRoot.
    folders.add(QStringLiteral("E1"), QStringLiteral("Orphan"), QString());
    folders.add(QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("B"));
    folders.add(QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("A"));
    return folders;
}

} // namespace

// The walk begins with the parent id itself, so "P1" against "P1" matches at once, while "N1" goes
// on to its parent P1 first. The deleted folder need not be cached: for "X9" the walk passes N1
// and P1 and ends at the root. From A it goes to B and back to A without meeting P1, and has to
// notice that instead of running on.
TEST(CloudTaskKit, AChainOfCachedParentsEndsAtTheFolderTheRootABreakOrACircle) {
    const KitFolderCache folders = kitSampleFolders();
    struct Case {
        const char *name;
        QString parent;
        QString deleted;
        Qt::CaseSensitivity ids;
        CloudFolderChain expected;
    } cases[] = {
        {"inside the deleted folder", "N1", "P1", Qt::CaseSensitive, CloudFolderChain::ReachesFolder},
        {"directly in it", "P1", "P1", Qt::CaseSensitive, CloudFolderChain::ReachesFolder},
        {"elsewhere below the root", "N1", "X9", Qt::CaseSensitive, CloudFolderChain::ReachesRoot},
        {"ids of another case, compared exactly", "N1", "p1", Qt::CaseSensitive, CloudFolderChain::ReachesRoot},
        {"ids of another case, ignoring case", "N1", "p1", Qt::CaseInsensitive, CloudFolderChain::ReachesFolder},
        {"a parent the cache lost", "L1", "P1", Qt::CaseSensitive, CloudFolderChain::Broken},
        {"an empty parent id", "", "P1", Qt::CaseSensitive, CloudFolderChain::Broken},
        {"a folder without a parent", "E1", "P1", Qt::CaseSensitive, CloudFolderChain::Broken},
        {"parents in a circle", "A", "P1", Qt::CaseSensitive, CloudFolderChain::Circular},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(followCloudFolderChain(&folders, c.parent, c.deleted, c.ids), c.expected);
    }
}

// The stack holds the deepest folder first and is used up from its end. "/Projects/Drafts/Old"
// starts as Old, Drafts, Projects; Projects is found as P1 and taken off, Drafts is unknown there,
// so Old and Drafts remain. "/Elsewhere/Notes" stops at the root, since the cached Notes lies
// under Projects and a missing folder is not skipped.
TEST(CloudTaskKit, APathsFoldersAreWalkedAsFarAsTheCacheKnowsThem) {
    const KitFolderCache folders = kitSampleFolders();
    const auto idOf = [](const KitFolder &folder) { return folder.id; };
    struct Case {
        const char *path;
        QString reached;
        QStringList left;
    } cases[] = {
        {"/projects/NOTES", "N1", {}},
        {"/Projects/Drafts/Old", "P1", {"Old", "Drafts"}},
        {"/Elsewhere/Notes", "root", {"Notes", "Elsewhere"}},
        {"//Projects//", "P1", {}},
        {"/", "root", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // Not const, because the descent removes the names it has found and leaves the rest for
        // the check below.
        QStringList stack = CloudPathResolverTask::buildFolderStack(QString::fromLatin1(c.path));
        EXPECT_EQ(descendCachedCloudFolders(&folders, QStringLiteral("root"), stack, idOf), c.reached);
        EXPECT_EQ(stack, c.left);
    }
}

TEST(CloudTaskKit, AnAnswerReachesItsTaskOnlyWhileTheTaskLivesAndWasNotRenewed) {
    int answers = 0;
    // Declared outside the block so that the guarded callback outlives the CloudTaskLife it came
    // from.
    std::function<void(int)> answer;
    {
        CloudTaskLife life;
        // The values 1, 10, 100 and 1000 make the sum show which answers got through: 101 is the
        // first and the third, whereas 111 would include the one from before the renewal.
        const auto count = [&answers](int value) { answers += value; };
        life.guard(count)(1);
        EXPECT_EQ(answers, 1);

        const std::function<void(int)> before = life.guard(count);
        life.renew();
        before(10);
        EXPECT_EQ(answers, 1) << "an answer to the request before the renewal";
        life.guard(count)(100);
        EXPECT_EQ(answers, 101);
        // Guarded after the renewal, so the end of the block is the only thing left that can stop
        // it.
        answer = life.guard(count);
    }
    answer(1000);
    EXPECT_EQ(answers, 101) << "an answer after the task went away";
}

// The list is declared before both lives because the steps write to it by reference. The first
// life ends with its block before the event loop has run, so its step is still pending when its
// owner goes.
TEST(CloudTaskKit, AStepRunLaterIsDroppedByARenewalOrTheTasksEnd) {
    QStringList ran;
    {
        CloudTaskLife gone;
        gone.later(0, [&ran] { ran << QStringLiteral("gone"); });
    }
    CloudTaskLife life;
    life.later(0, [&ran] { ran << QStringLiteral("renewed"); });
    life.renew();
    life.later(0, [&ran] { ran << QStringLiteral("current"); });
    // Even a delay of 0 waits for the event loop, which first runs in qWaitFor below.
    EXPECT_TRUE(ran.isEmpty()) << "never from inside the call";
    // Timers of the same delay fire in order: the dropped steps are due first.
    ASSERT_TRUE(QTest::qWaitFor([&ran] { return !ran.isEmpty(); }, 30000));
    EXPECT_EQ(ran, QStringList{QStringLiteral("current")});
}

} // namespace quorvix::test

/*
 * Lets tests drive a CloudExplorer without a network. The fixture builds the fake service and its
 * folder tree, makeReady() signs it in, and makeExplorer() puts an explorer on top; the explorer
 * creates a lister, sets itself as its delegate and gets listings through listerCompleted(), while
 * settle() spins the event loop until the lister is idle. The lister reads the shared tree when it
 * answers, not when it is asked, so changes made in between are seen. Recorded operations such as
 * rename or delete only append text to the service's calls and leave the tree unchanged.
 */
#pragma once

// A cloud explorer over an in-memory cloud: a folder tree with per-folder
// capabilities, a lister that answers on the event loop (or when the test
// releases its answers), failures on demand, and every user operation of the
// service recorded with its arguments.
#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <deque>

#include "cloud/cloud_test_support.h"
#include "explorers/base/explorer_shell_services.h"
#include "explorers/browser/explorer_browser_controller.h"
#include "explorers/cloud/cloud_explorer.h"
#include "store/mind_map_providers.h"
#include "store/network_controller.h"
#include "store/store_test_doubles.h"

namespace quorvix::test {

// The lister and the cloud refer to each other, so the lister's members that look inside the cloud
// are defined further down, after the cloud's class is complete.
class ExplorerFakeCloud;

// Flags in the service's calls are spelled as words, whereas the lister's requests write theirs as
// 0 or 1; expected strings in tests must follow the right form.
inline QString cloudFlag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Lists the fake cloud's folders; answers on the event loop.
class ExplorerFakeLister : public CloudListerTask {
public:
    explicit ExplorerFakeLister(ExplorerFakeCloud *cloud) : m_cloud(cloud) {}
    ~ExplorerFakeLister() override { *m_alive = false; }
    bool busy() const override { return m_busy; }
    bool isReusableAfterCancel() const override { return reusable; }
    bool canSearch() const override { return searchable; }
    // Raising the generation is what drops a pending answer: one queued under generation 0 finds 1
    // when it runs and returns without calling the delegate. The busy flag clears at once, without
    // waiting for that queued answer to come up.
    void cancel() override {
        m_busy = false;
        ++m_generation;
        ++cancels;
        CloudListerTask::cancel();
    }
    void loadContentsOfFolderId(const QString &folderId, quint32 typeMask, bool sortOnDate) override;
    void loadSearchResults(const QString &text, bool fullText) override;

    bool reusable = true;
    bool searchable = true;
    int cancels = 0;
    QStringList requests; // "list:/a/:254:0", "search:text:1"

private:
    // Queues a reply instead of calling it, so the delegate is never called from inside a load
    // call.
    void answer(std::function<void()> reply);

    // Not owned. The cloud keeps the newest lister in a shared pointer, so an owning pointer back
    // would form a cycle that never frees either of them.
    ExplorerFakeCloud *m_cloud;
    bool m_busy = false;
    // Grows only in cancel(); each queued answer remembers the value it was queued under.
    int m_generation = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The fake cloud: folders of items, capabilities, the lister's answers and a
// record of every user operation.
class ExplorerFakeCloud : public FakeCloudService {
public:
    using FakeCloudService::FakeCloudService;

    // Folder id -> its items (a folder item's path is the folder's id).
    QHash<QString, FileListItems> tree;
    // A folder without an entry counts as having all capabilities, so tests list only the
    // restricted ones.
    QHash<QString, FolderCapabilities> capabilities;
    // Folder id -> results to answer instead of a plain Online listing.
    QHash<QString, QList<std::pair<ListerResult, std::optional<FileListItems>>>> scripted;
    // Answer first from the cache (Interim), then online.
    bool interimFirst = false;
    // Hold the lister's answers until releaseListerAnswers().
    bool holdListerAnswers = false;
    // Filled by the lister while holdListerAnswers is set, and run in the order of the requests.
    QList<std::function<void()>> heldListerAnswers;
    // The queue is swapped for an empty one before the answers run, because an answer may queue
    // another. With interimFirst and holding still on, the first release delivers the Interim
    // listing and queues the Online one, which needs a second release. Looping over the member
    // itself would break when it grows.
    void releaseListerAnswers() {
        const auto answers = std::exchange(heldListerAnswers, {});
        for (const auto &answer : answers)
            answer();
    }
    // Delivered for any search text, unfiltered and unsorted, and without the copying that folder
    // listings get.
    FileListItems searchResults;
    // Read when the answer runs, so it can still be changed after the search was requested.
    bool failSearch = false;

    // Keyed by file id; an id without an entry yields a null image, and the request is recorded
    // either way.
    QHash<QString, QImage> thumbnails;
    QStringList thumbnailRequests;
    QStringList calls; // every user operation with its arguments
    std::shared_ptr<ExplorerFakeLister> lastLister;

    // Folder ids end in a slash and file ids do not: adding "Work" as a folder to "/Maps/" gives
    // "/Maps/Work/", adding "Plan.qvrx" gives "/Maps/Plan.qvrx". Pass the folder with its trailing
    // slash, since it is used unchanged as the key into the tree. The returned item is the one
    // stored there, so changing it changes later listings.
    FileListItemPtr add(const QString &folder, const QString &name, FileListItemType type,
                        const QDateTime &modified = QDateTime()) {
        auto item = std::make_shared<FileListItem>(type);
        item->setFileName(name);
        const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        item->setPath(type == FileListItemType::Folder ? base + name + QLatin1Char('/') : base + name);
        item->setModified(modified);
        item->setSize(1536);
        tree[folder] << item;
        // Registers the new folder as empty, so that listing it gives an empty result and not
        // NotFound. The check keeps children that were added before their folder.
        if (type == FileListItemType::Folder && !tree.contains(item->path()))
            tree[item->path()] = {};
        return item;
    }

    QImage getThumbnailForFileId(const QString &fileId) override {
        thumbnailRequests << fileId;
        return thumbnails.value(fileId);
    }
    void openCloudLink(const QString &path) override { calls << QStringLiteral("openCloudLink(%1)").arg(path); }
    void addFolder(const QString &name, const QString &parent) override {
        calls << QStringLiteral("addFolder(%1,%2)").arg(name, parent);
    }
    void duplicateFile(const QString &id, const QString &editorId) override {
        calls << QStringLiteral("duplicateFile(%1,%2)").arg(id, editorId);
    }
    void importNonNativeMindMap(const QString &id, const QString &editorId) override {
        calls << QStringLiteral("importNonNativeMindMap(%1,%2)").arg(id, editorId);
    }
    void setOffLineAvailable(const QString &id, bool value) override {
        calls << QStringLiteral("setOffLineAvailable(%1,%2)").arg(id, cloudFlag(value));
    }
    void deleteFromCloud(const QString &id, bool isFolder, const QString &parent) override {
        calls << QStringLiteral("deleteFromCloud(%1,%2,%3)").arg(id, cloudFlag(isFolder), parent);
    }
    // A null target is recorded with an empty title.
    void copyToCloud(const QString &id, MindMapProvider *target, const QString &folder) override {
        calls << QStringLiteral("copyToCloud(%1,%2,%3)").arg(id, target ? target->title() : QString(), folder);
    }
    void renameFile(const QString &id, bool isFolder, const QString &current, const QString &newName,
                    const QString &parent) override {
        calls << QStringLiteral("renameFile(%1,%2,%3,%4,%5)").arg(id, cloudFlag(isFolder), current, newName, parent);
    }
    void moveFile(const QString &id, bool isFolder, const QString &from, const QString &to) override {
        calls << QStringLiteral("moveFile(%1,%2,%3,%4)").arg(id, cloudFlag(isFolder), from, to);
    }
    // A title containing "fail" in lower case returns an empty id without reaching the base
    // service, which lets a test provoke a failed creation. Other titles are created by the base
    // class, and this override adds nothing to calls.
    QString createNewMindMapInFolder(const QString &folderId, const QString &title,
                                     const QByteArray &data) override {
        if (title.contains(QStringLiteral("fail")))
            return QString();
        return FakeCloudService::createNewMindMapInFolder(folderId, title, data);
    }
};

inline void ExplorerFakeLister::answer(std::function<void()> reply) {
    // Set before queuing, so the lister already reports busy when the load call returns.
    m_busy = true;
    const int generation = m_generation;
    // The weak pointer expires with the lister, and it is tested first so that a late answer never
    // reads the generation of a destroyed object.
    auto run = [this, alive = std::weak_ptr<bool>(m_alive), generation, reply] {
        // A cancelled lister answers nothing more.
        if (!alive.lock() || generation != m_generation)
            return;
        // Cleared before the reply runs, because the reply may queue a follow-up that sets it
        // again; clearing it afterwards would make the lister look idle with an answer still due.
        // Replies run only with a delegate set, so they use it unchecked.
        m_busy = false;
        if (listerDelegate())
            reply();
    };
    if (m_cloud->holdListerAnswers)
        m_cloud->heldListerAnswers << run;
    else
        QTimer::singleShot(0, run);
}

inline void ExplorerFakeLister::loadContentsOfFolderId(const QString &folderId, quint32 typeMask,
                                                       bool sortOnDate) {
    requests << QStringLiteral("list:%1:%2:%3").arg(folderId).arg(typeMask).arg(int(sortOnDate));
    // Hands out fresh items, so the explorer and the tree never share an object and a later change
    // to a tree item shows up only in a new listing. Only the fields set here are carried over; a
    // test that relies on another one must add it. Filtering by type comes before sorting.
    auto copyItems = [](const FileListItems &items, quint32 mask, bool onDate) {
        FileListItems copies;
        for (const FileListItemPtr &item : items) {
            auto copy = std::make_shared<FileListItem>(item->type());
            copy->setFileName(item->fileName());
            copy->setPath(item->path());
            copy->setModified(item->modified());
            copy->setSize(item->size());
            copy->setOfflineAvailable(item->offlineAvailable());
            copies << copy;
        }
        copies = filterFileListItems(copies, mask);
        sortFileListItems(copies, onDate);
        return copies;
    };
    ExplorerFakeCloud *cloud = m_cloud;
    // Scripted results win over the tree, even for a folder the tree lacks. Each request uses up
    // one entry when it is made, so a cancelled request has consumed its entry too; once the list
    // is empty, the folder is answered from the tree again. Scripted items skip the type filter
    // and the sorting.
    if (auto script = cloud->scripted.find(folderId); script != cloud->scripted.end() && !script->isEmpty()) {
        const auto [result, items] = script->takeFirst();
        answer([this, folderId, result, items] { listerDelegate()->listerCompleted(items, folderId, result); });
        return;
    }
    // Decided at request time: a folder added while the answer is held is still reported as
    // NotFound.
    if (!cloud->tree.contains(folderId)) {
        answer([this, folderId] { listerDelegate()->listerCompleted(std::nullopt, folderId, ListerResult::NotFound); });
        return;
    }
    // Fixed at the time of the request, unlike the tree, which is read again for each answer. A
    // test can therefore change the folder between the Interim and the Online listing and have the
    // two differ.
    const bool interim = cloud->interimFirst;
    answer([this, cloud, folderId, typeMask, sortOnDate, interim, copyItems] {
        if (interim) {
            listerDelegate()->listerCompleted(copyItems(cloud->tree.value(folderId), typeMask, sortOnDate), folderId,
                                              ListerResult::Interim);
            // The online answer follows on a later turn.
            answer([this, cloud, folderId, typeMask, sortOnDate, copyItems] {
                listerDelegate()->listerCompleted(copyItems(cloud->tree.value(folderId), typeMask, sortOnDate),
                                                  folderId, ListerResult::Online);
            });
            return;
        }
        listerDelegate()->listerCompleted(copyItems(cloud->tree.value(folderId), typeMask, sortOnDate), folderId,
                                          ListerResult::Online);
    });
}

inline void ExplorerFakeLister::loadSearchResults(const QString &text, bool fullText) {
    requests << QStringLiteral("search:%1:%2").arg(text).arg(int(fullText));
    ExplorerFakeCloud *cloud = m_cloud;
    // Both outcomes carry an empty folder id, as a search belongs to no folder.
    answer([this, cloud] {
        if (cloud->failSearch)
            listerDelegate()->listerCompleted(std::nullopt, QString(), ListerResult::SearchError);
        else
            listerDelegate()->listerCompleted(cloud->searchResults, QString(), ListerResult::SearchResults);
    });
}

// A service's explorer as the clouds write them, over the fake: path ids
// from the root "/", the stack rebuilt from the open map's path.
class FakeCloudExplorer : public CloudExplorer {
public:
    // The base class is initialised first and receives its own copy of the pointer, so moving the
    // parameter into the member afterwards is fine. The explorer thus shares ownership of the
    // service.
    FakeCloudExplorer(int mode, std::shared_ptr<ExplorerFakeCloud> cloud,
                      QString className = QStringLiteral("FakeCloudExplorer"))
        : CloudExplorer(mode, cloud), m_cloud(std::move(cloud)), m_className(std::move(className)) {
        observeFolderChangedNotification(QStringLiteral("quorvix.fake.FolderChangedNotification"),
                                         QStringLiteral("folder-id"));
    }
    QString explorerClassName() const override { return m_className; }
    // The two switches are copied when the lister is made, so changing them later affects only
    // listers made after that. Without the delegate the lister would drop its answers. The cloud
    // keeps the lister as well, so a test can inspect its requests and cancels.
    std::shared_ptr<CloudListerTask> instantiateLister() override {
        auto lister = std::make_shared<ExplorerFakeLister>(m_cloud.get());
        lister->reusable = listersReusable;
        lister->searchable = listersSearch;
        lister->setListerDelegate(this);
        m_cloud->lastLister = lister;
        ++listersMade;
        return lister;
    }
    void rebuildStackForCurrentMindMap() override {
        QStringList stack{QStringLiteral("/")};
        EditorInterface *editor = editorInterface();
        MindMapStorage *storage = editor ? editor->currentStorage() : nullptr;
        // The stack stays at the root when the explorer picks a target folder, when no map is
        // open, or when the open map belongs to another provider.
        if (!isFolderTargetExplorerMode(explorerMode()) && storage && storage->provider() == provider()) {
            const QStringList parts = storage->id().split(QLatin1Char('/'), Qt::SkipEmptyParts);
            QString folder = QStringLiteral("/");
            // Stops before the last part, which is the file itself. "/Maps/Work/Plan.qvrx" gives
            // the stack "/", "/Maps/", "/Maps/Work/"; a map directly in the root leaves only "/".
            for (qsizetype i = 0; i + 1 < parts.size(); ++i)
                stack << (folder += parts[i] + QLatin1Char('/'));
        }
        setPathStack(stack);
    }
    BreadcrumbBarPathItems getBreadcrumbPathItems(const QString &folderId) override {
        return BreadcrumbBar::relativePathToPathItems(folderId);
    }
    // Ignores an empty path and does nothing while the path stack may not change. The stack is
    // replaced before the listing is refreshed.
    void navigateToBreadcrumbPath(const QString &path) override {
        if (path.isEmpty() || !canChangePathStack())
            return;
        QStringList stack{QStringLiteral("/")};
        for (const BreadcrumbBarPathItem &item : BreadcrumbBar::relativePathToPathItems(path))
            stack << item.path;
        setPathStack(stack);
        refreshListing();
    }
    FolderCapabilities folderCapabilities() const override {
        return m_cloud->capabilities.value(pathStackTop(), AllFolderCapabilities);
    }
    // Stands in for the name dialog: records the question, then takes the next prepared answer. An
    // empty queue and a queued nullopt both mean that no name was chosen.
    std::optional<QString> selectNewFileName(int dialogMode, const QString &initialName) override {
        asked << QStringLiteral("%1:%2").arg(dialogMode).arg(initialName);
        if (nameAnswers.empty())
            return std::nullopt;
        std::optional<QString> answer = nameAnswers.front();
        nameAnswers.pop_front();
        return answer;
    }
    bool confirmDelete(const QString &message, const QString &informative) override {
        asked << QStringLiteral("delete:%1:%2").arg(message, informative);
        return deleteAnswer;
    }
    QStringList getFilesToImport() override { return importFiles; }

    // Used front to back, one for each question.
    std::deque<std::optional<QString>> nameAnswers;
    // Deletion is refused unless a test sets this.
    bool deleteAnswer = false;
    QStringList importFiles;
    QStringList asked;
    bool listersReusable = true;
    bool listersSearch = true;
    // Tells a reused lister from a newly made one.
    int listersMade = 0;

private:
    std::shared_ptr<ExplorerFakeCloud> m_cloud;
    QString m_className;
};

// What the explorers ask of the shell: the template picker and the assistant window, recorded.
class RecordingExplorerShell : public ExplorerShellServices {
public:
    // Counts every request, also a declined one. The two outputs are written only when an answer
    // is prepared; on false they keep their values.
    bool pickMindMapTemplate(QString *templateFile, QString *title) override {
        ++templatePicks;
        if (!templateAnswer)
            return false;
        *templateFile = templateAnswer->first;
        *title = templateAnswer->second;
        return true;
    }
    void openInAssistantEditor(MindMapProvider *, const QString &storageId) override {
        assistantOpens << storageId;
    }
    // The template file first, then the title; unset means the picker was dismissed.
    std::optional<std::pair<QString, QString>> templateAnswer;
    int templatePicks = 0;
    QStringList assistantOpens;
};

// A provider that receives copies, for the copy-to menu.
class CopyTargetProvider : public MindMapProvider {
public:
    explicit CopyTargetProvider(ProviderType type, QString title) : MindMapProvider(type), m_title(std::move(title)) {}
    QString title() const override { return m_title; }
    bool enabled() const override { return on; }
    ProviderCapabilities capabilities() const override { return ProviderCapability::ReceivesCopies; }
    // Can be flipped during a test, as enabled() reads it on each call.
    bool on = true;

private:
    QString m_title;
};

class CloudExplorerTest : public CloudFixture {
protected:
    // The base set-up comes first, since the clock, network, paths and remote it provides go into
    // the service's environment. The network controller is a shared instance, so its state is
    // reset here rather than taken over from an earlier test.
    void SetUp() override {
        CloudFixture::SetUp();
        NetworkController::instance().setUserOffline(false);
        NetworkController::instance().setNetworkAvailable(true);
        shell = std::make_shared<RecordingExplorerShell>();
        ExplorerShellServices::install(shell);
        EditorInterfaces::registerEditor(&editor);
        // Removes stored settings for the two class names, so that choices from an earlier test do
        // not carry over. A test using a further class name has to clear its own keys.
        for (const char *name : {"FakeCloudExplorer", "OtherCloudExplorer"})
            for (const char *suffix : {".ShowThumbnails", ".SortOnDate", ".TypeFilter.ShowAllTypes"})
                UserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(name) +
                                                                        QString::fromLatin1(suffix));
        CloudServiceEnvironment environment;
        environment.clock = &clock;
        environment.network = &network;
        environment.paths = paths.get();
        cloud = CloudService::make<ExplorerFakeCloud>(environment, &remote);
        services << cloud;
        // Leaves initialization to makeReady(), so a test can also look at the states before the
        // service is ready.
        cloud->autoInitialize = false;
        // The starting tree: the root holds the folder Maps and four files of different types,
        // "/Maps/" holds Work and Plan.qvrx, and "/Maps/Work/" is empty. Tests that count rows
        // depend on this.
        cloud->add(QStringLiteral("/"), QStringLiteral("Maps"), FileListItemType::Folder);
        cloud->add(QStringLiteral("/Maps/"), QStringLiteral("Work"), FileListItemType::Folder);
        cloud->add(QStringLiteral("/Maps/"), QStringLiteral("Plan.qvrx"), FileListItemType::MindMap);
        cloud->add(QStringLiteral("/"), QStringLiteral("Welcome.qvrx"), FileListItemType::MindMap);
        cloud->add(QStringLiteral("/"), QStringLiteral("Outline.opml"), FileListItemType::Opml);
        cloud->add(QStringLiteral("/"), QStringLiteral("Manual.pdf"), FileListItemType::Pdf);
        cloud->add(QStringLiteral("/"), QStringLiteral("Photo.png"), FileListItemType::Image);
    }
    void TearDown() override {
        explorers.clear();
        // A picker window closed by the test goes with its deferred delete; its explorer holds the
        // service, whose end leaves this fixture's network, so it must go before the fixture does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Keeps a factory registered by one test from reaching the next.
        ExplorerBrowserController::unregisterExplorerFactory(ProviderType::Dropbox);
        // The registry was given the address of a fixture member, so the entry must go before the
        // fixture does.
        EditorInterfaces::unregisterEditor(&editor);
        ExplorerShellServices::install(nullptr);
        NetworkController::instance().setUserOffline(false);
        CloudFixture::TearDown();
    }
    // Signs the fake in and makes it ready (autoInitialize off: the test steps it).
    void makeReady() {
        // Set before the change is announced, so that whatever reacts to it finds the service
        // signed in.
        cloud->authorized = true;
        cloud->performAuthorizedChanged();
        cloud->setInitialized(true);
    }
    // The fixture owns the explorer; the returned pointer stays valid until TearDown() clears the
    // list. Making further explorers does not invalidate it, as only the owning pointers move when
    // the vector grows.
    FakeCloudExplorer *makeExplorer(int mode = ExplorerModeBrowsing,
                                    const QString &className = QStringLiteral("FakeCloudExplorer")) {
        auto explorer = std::make_unique<FakeCloudExplorer>(mode, cloud, className);
        explorer->view()->resize(360, 600);
        explorer->setActive(true);
        explorers.push_back(std::move(explorer));
        return explorers.back().get();
    }
    // Lets the lister answer.
    static bool settle(CloudExplorer *explorer) {
        // Returns at once if the lister is idle, and false if it is still busy after 30 seconds.
        // While answers are held, release them first or this waits for the whole time.
        return QTest::qWaitFor([explorer] { return !explorer->listerBusy(); }, 30000);
    }
    FakeCloudExplorer *readyExplorer(int mode = ExplorerModeBrowsing) {
        makeReady();
        FakeCloudExplorer *explorer = makeExplorer(mode);
        settle(explorer);
        return explorer;
    }
    // Names in the adapter's order, so a comparison checks sorting as well as content.
    static QStringList rowNames(const CloudExplorer *explorer) {
        QStringList names;
        for (const FileListItemPtr &item : explorer->adapter()->items())
            names << item->fileName();
        return names;
    }
    // Gives -1 for a name that is not listed, and the first row if a name occurs twice.
    static int rowOf(const CloudExplorer *explorer, const QString &name) {
        return int(rowNames(explorer).indexOf(name));
    }
    static void selectRowNamed(CloudExplorer *explorer, const QString &name) {
        const QModelIndex index = explorer->adapter()->index(rowOf(explorer, name));
        // Replaces any earlier selection and selects the whole row besides making it current.
        explorer->tableView()->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Returns the actions' object names, not their visible texts, with "-" for each separator, so
    // expected lists do not depend on the wording of the menu.
    static QStringList menuTitles(const QMenu *menu) {
        QStringList titles;
        for (const QAction *action : menu->actions())
            titles << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
        return titles;
    }

    std::shared_ptr<ExplorerFakeCloud> cloud;
    std::shared_ptr<RecordingExplorerShell> shell;
    RecordingEditor editor{QStringLiteral("Editor_1")};
    std::vector<std::unique_ptr<FakeCloudExplorer>> explorers;
};

} // namespace quorvix::test

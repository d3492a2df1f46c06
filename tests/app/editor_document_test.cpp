#include "app_fixture.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>

#include <functional>
#include <utility>

#include "app/app_notifications.h"
#include "app/history_menu.h"
#include "base/data_helpers.h"
#include "formats/container/qvrx_archive_reader.h"
#include "formats/container/qvrx_archive_writer.h"
#include "formats/document/qvrx_mind_map_serializer.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "model/feedback_center.h"
#include "model/mind_map_format.h"
#include "platform/atomic_file.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "store/external_provider.h"
#include "store/temporary_provider.h"
#include "support/test_support.h"
#include <QAction>

using namespace quorvix;
using namespace quorvix::test;

namespace {

using EditorDocumentTest = AppFixture;

int countNotifications(const QString &name, std::function<void()> action) {
    int count = 0;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        name, nullptr, [&](const Notification &) { ++count; });
    action();
    NotificationCenter::defaultCenter().removeObserver(token);
    return count;
}

// The map document as the container "Plan.qvrx" in the folder, made when missing: its path.
QString writePlanContainer(const QString &folder, const QByteArray &document, QByteArray *written = nullptr) {
    QvrxArchiveWriter writer;
    writer.addMindMapDocumentData(document);
    const QByteArray container = writer.getArchiveData();
    const QString path = QDir(folder).filePath("Plan.qvrx");
    EXPECT_TRUE(QDir().mkpath(folder) && writeFileAtomically(path, container));
    if (written)
        *written = container;
    return path;
}

} // namespace

TEST_F(EditorDocumentTest, SwitchingSavesTheEditedMapFirstAndKeepsItsHistory) {
    local()->addMap("A", "Alpha", {"a1", "a2"});
    local()->addMap("B", "Beta");
    QV1EditorDocument *editor = newEditor();
    editor->openStorage(local(), "A", QVariant());
    ASSERT_EQ(editor->title(), "Alpha");
    EXPECT_FALSE(editor->forcedReadOnly());
    edit(editor, "Alpha edited");
    ASSERT_TRUE(editor->isDocumentEdited());
    MindMapNode *child = theme(editor)->children().last().get();
    editor->mindMap()->setSelectedElement(child);
    const QString childGuid = child->guid();

    const int switches = countNotifications(AfterChangingMindMapNotification,
                                            [&] { editor->openStorage(local(), "B", QVariant()); });
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(local()->commitLog, QStringList({"A"})); // A saved before B was shown
    EXPECT_EQ(local()->storedThemeText("A"), "Alpha edited");
    EXPECT_EQ(editor->title(), "Beta");
    EXPECT_FALSE(editor->isDocumentEdited());
    EXPECT_EQ(idsOf(RecentHistoryList::instance()), QStringList({"A"})); // B is not listed while shown
    EXPECT_EQ(idsOf(editor->backwardStack()), QStringList({"A"}));

    // Back: A again with its selection; B is not pushed, but it heads the recent list.
    editor->navigateBackward();
    EXPECT_EQ(editor->title(), "Alpha edited");
    EXPECT_EQ(editor->mindMap()->selectedElementGuid(), childGuid);
    EXPECT_EQ(editor->backwardStack().count(), 0);
    EXPECT_EQ(idsOf(RecentHistoryList::instance()), QStringList({"B"}));
    EXPECT_TRUE(editor->canNavigateBackward()); // the recent list still leads to B
    editor->navigateBackward();
    EXPECT_EQ(editor->title(), "Beta");
}

// A closed editor lets go of its window while the window can still ask it
// about the map it shows (its window interface is not yet taken down).
TEST_F(EditorDocumentTest, AClosedEditorsWindowGoesWhileTheDocumentIsWhole) {
    struct CheckingHost : RecordingWindowHost {
        QObject *document = nullptr;
        bool *disposed = nullptr;
        bool *documentWhole = nullptr;
        void dispose() override {
            *disposed = true;
            *documentWhole = dynamic_cast<EditorWindowDocument *>(document) != nullptr;
            RecordingWindowHost::dispose();
        }
    };
    bool disposed = false;
    bool documentWhole = false;
    controller->setWindowHostFactory([&](QV1EditorDocument *document) {
        auto *host = new CheckingHost;
        host->document = document;
        host->disposed = &disposed;
        host->documentWhole = &documentWhole;
        return host;
    });
    local()->addMap("A", "Alpha");
    QV1EditorDocument *assistant = newEditor(true);
    assistant->openStorage(local(), "A", QVariant());
    assistant->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return disposed; }, 10000));
    EXPECT_TRUE(documentWhole);
}

TEST_F(EditorDocumentTest, OpeningTheShownMapOnlyMovesTheSelection) {
    local()->addMap("A", "Alpha", {"a1"});
    QV1EditorDocument *editor = newEditor();
    editor->openStorage(local(), "A", QVariant());
    MindMapStorage *storage = editor->currentStorage();
    const QString themeGuid = theme(editor)->guid();
    const QString childGuid = theme(editor)->children().first()->guid();
    editor->mindMap()->setSelectedElement(theme(editor));

    struct Case {
        const char *name;
        QString guid;
        int pushed;
    } cases[] = {
        {"the element already selected, other case",
         themeGuid.toLower() == themeGuid ? themeGuid.toUpper() : themeGuid.toLower(), 0},
        {"another element", childGuid, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = editor->backwardStack().count();
        const int switches = countNotifications(AfterChangingMindMapNotification,
                                                [&] { editor->openStorage(local(), "A", c.guid); });
        EXPECT_EQ(switches, 0);
        EXPECT_EQ(editor->currentStorage(), storage); // not reloaded
        EXPECT_EQ(editor->backwardStack().count() - before, c.pushed);
    }
    EXPECT_EQ(editor->mindMap()->selectedElementGuid(), childGuid);
}

// A link to a topic deleted since: the map shows, and the user hears why no topic is selected.
TEST_F(EditorDocumentTest, ALinkedTopicNoLongerInItsMapIsSaid) {
    local()->addMap("A", "Alpha", {"a1"});
    local()->addMap("B", "Bravo");
    QV1EditorDocument *editor = newEditor();
    RecordingWindowHost *host = hostOf(editor);
    editor->openStorage(local(), "A", QVariant());
    const QString said = localizedString(QStringLiteral("editor_link_error_dialog_title")) +
                         QLatin1Char('|') + localizedString(QStringLiteral("editor_linked_topic_not_found"));
    // A topic that is there is selected without a word.
    const QString childGuid = theme(editor)->children().first()->guid();
    editor->openStorage(local(), "A", childGuid);
    EXPECT_EQ(editor->mindMap()->selectedElementGuid(), childGuid);
    EXPECT_TRUE(host->notifications.isEmpty());
    // One gone, in the map shown, which stays where it was; then in another map, which opens.
    for (const QString id : {QStringLiteral("A"), QStringLiteral("B")}) {
        SCOPED_TRACE(id.toStdString());
        host->notifications.clear();
        const int before = editor->backwardStack().count();
        editor->openStorage(local(), id, QStringLiteral("4F68EE4C-GONE"));
        ASSERT_TRUE(editor->currentStorage());
        EXPECT_EQ(editor->currentStorage()->id(), id);
        EXPECT_EQ(host->notifications, QStringList{said});
        EXPECT_EQ(editor->backwardStack().count() - before, id == QLatin1String("A") ? 0 : 1);
    }
}

TEST_F(EditorDocumentTest, AFailedSaveStopsTheSwitchAndKeepsTheMapEdited) {
    local()->addMap("A", "Alpha");
    local()->addMap("B", "Beta");
    QV1EditorDocument *editor = newEditor();
    editor->openStorage(local(), "A", QVariant());
    edit(editor, "Alpha unsaved");
    local()->failCommits = true;

    editor->openStorage(local(), "B", QVariant());
    EXPECT_EQ(editor->currentStorage()->id(), "A");
    EXPECT_TRUE(editor->isDocumentEdited());
    EXPECT_EQ(theme(editor)->text(), "Alpha unsaved");
    ASSERT_EQ(hostOf(editor)->errors.size(), 1);
    EXPECT_EQ(hostOf(editor)->errors.first().description, "The test disk is full");
    EXPECT_EQ(RecentHistoryList::instance().count(), 0);

    // Closing the map (a null provider) stops the same way.
    editor->openStorage(nullptr, QString(), QVariant());
    EXPECT_EQ(editor->currentStorage()->id(), "A");

    local()->failCommits = false;
    editor->openStorage(local(), "B", QVariant());
    EXPECT_EQ(editor->title(), "Beta");
    EXPECT_EQ(local()->storedThemeText("A"), "Alpha unsaved");
    editor->openStorage(nullptr, QString(), QVariant());
    EXPECT_EQ(editor->currentStorage(), nullptr);
    EXPECT_EQ(hostOf(editor)->titles.last(), localizedString("editor_no_mindmap_selected"));
    editor->openStorage(nullptr, QString(), QVariant()); // nothing shown: nothing happens
}

TEST_F(EditorDocumentTest, AutosaveComesOnTheFirstTickAfter300SecondsFromTheFirstChange) {
    local()->addMap("A", "Alpha");
    QV1EditorDocument *editor = newEditor();
    editor->openStorage(local(), "A", QVariant());
    EXPECT_TRUE(editor->isAutoSaveTimerActive());
    const QDateTime start = now;
    edit(editor, "first");
    EXPECT_EQ(editor->nextAutoSaveTime(), start.addSecs(300));

    struct Step {
        const char *name;
        int secondsAfterStart;
        bool canvasAllows;
        const char *edit;
        int saves;
    } steps[] = {
        {"later changes do not postpone it", 200, true, "second", 0},
        {"exactly at the due time: not yet", 300, true, nullptr, 0},
        {"due, but the canvas is in an edit", 305, false, nullptr, 0},
        {"the next tick after the edit", 315, true, nullptr, 1},
        {"nothing changed since", 900, true, nullptr, 1},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        now = start.addSecs(step.secondsAfterStart);
        if (step.edit)
            edit(editor, step.edit);
        hostOf(editor)->autoSaveAllowed = step.canvasAllows;
        editor->autoSaveTimerTick();
        EXPECT_EQ(local()->commitLog.size(), step.saves);
    }
    EXPECT_EQ(local()->storedThemeText("A"), "second");
    EXPECT_TRUE(editor->nextAutoSaveTime().isNull());

    // The preference: off clears the due time, on while edited schedules 300 s from now.
    edit(editor, "third");
    UserDefaults::standardUserDefaults().setBool("autoSaveMindMaps", false);
    EXPECT_TRUE(editor->nextAutoSaveTime().isNull());
    now = now.addSecs(1000);
    editor->autoSaveTimerTick();
    EXPECT_EQ(local()->commitLog.size(), 1);
    UserDefaults::standardUserDefaults().setBool("autoSaveMindMaps", true);
    EXPECT_EQ(editor->nextAutoSaveTime(), now.addSecs(300));
}

// The due time is read off the monotonic clock: setting the wall clock back
// would otherwise postpone the autosave by as much.
TEST_F(EditorDocumentTest, TheAutosaveTimesItsDelayOnTheMonotonicClock) {
    local()->addMap("A", "Alpha");
    QV1EditorDocument *editor = newEditor();
    editor->setClock(nullptr);
    editor->openStorage(local(), "A", QVariant());
    const auto monotonicNow = [] {
        QElapsedTimer timer;
        timer.start();
        return timer.msecsSinceReference();
    };
    const qint64 before = monotonicNow();
    edit(editor, "first");
    const qint64 due = editor->nextAutoSaveTime().toMSecsSinceEpoch() - 300 * 1000;
    EXPECT_GE(due, before);
    EXPECT_LE(due, monotonicNow());
}

TEST_F(EditorDocumentTest, AFailingAutosaveIsShownOnceAndTriedAgainEveryTick) {
    local()->addMap("A", "Alpha");
    QV1EditorDocument *editor = newEditor();
    editor->openStorage(local(), "A", QVariant());
    edit(editor, "edited");
    local()->failCommits = true;
    for (int tick = 1; tick <= 3; ++tick) {
        now = now.addSecs(310);
        editor->autoSaveTimerTick();
    }
    EXPECT_EQ(hostOf(editor)->errors.size(), 1);
    EXPECT_TRUE(editor->isDocumentEdited());
    local()->failCommits = false;
    editor->autoSaveTimerTick();
    EXPECT_EQ(local()->commitLog, QStringList({"A"}));
    EXPECT_FALSE(editor->isDocumentEdited());
}

TEST_F(EditorDocumentTest, TheWriteLockPassesToTheNextEditorOfTheSameMap) {
    const auto [first, second] = mainAndAssistantOnOneMap();
    EXPECT_FALSE(first->forcedReadOnly());
    EXPECT_TRUE(second->forcedReadOnly());
    EXPECT_TRUE(hostOf(second)->readOnly);
    // The read-only editor takes no steps and never becomes edited.
    edit(second, "ignored");
    EXPECT_FALSE(second->isDocumentEdited());

    first->openStorage(nullptr, QString(), QVariant());
    EXPECT_FALSE(second->forcedReadOnly());
    EXPECT_FALSE(hostOf(second)->readOnly);
    edit(second, "now writable");
    EXPECT_TRUE(second->isDocumentEdited());

    // A wound-down editor drops its lock without handing it on.
    first->openStorage(local(), "A", QVariant());
    EXPECT_TRUE(first->forcedReadOnly());
    second->commitEditor();
    second->setTerminated();
    second->openStorage(nullptr, QString(), QVariant());
    EXPECT_TRUE(first->forcedReadOnly());
}

// A map renamed while two editors show it (a file's new name, a cloud path) is
// still the one map: the lock passes under its new id.
TEST_F(EditorDocumentTest, TheWriteLockPassesOnAfterTheMapWasRenamed) {
    const auto [first, second] = mainAndAssistantOnOneMap();
    ASSERT_TRUE(second->forcedReadOnly());
    // The provider follows the rename in every storage of the map.
    for (QV1EditorDocument *editor : {first, second})
        editor->currentStorage()->changeId("A renamed");
    EXPECT_TRUE(second->forcedReadOnly());

    first->openStorage(nullptr, QString(), QVariant());
    EXPECT_FALSE(second->forcedReadOnly());
    edit(second, "now writable");
    EXPECT_TRUE(second->isDocumentEdited());
}

TEST_F(EditorDocumentTest, AnOutsideChangeKeepsTheEditsInARecoveryFileBeforeReloading) {
    local()->addMap("A", "Alpha");
    QV1EditorDocument *editor = newEditor();
    editor->openStorage(local(), "A", QVariant());

    // Unedited: reloaded without a word.
    local()->addMap("A", "Alpha from outside");
    editor->externallyChanged(editor->currentStorage());
    EXPECT_EQ(theme(editor)->text(), "Alpha from outside");
    EXPECT_TRUE(hostOf(editor)->notifications.isEmpty());

    edit(editor, "My edit");
    local()->addMap("A", "Alpha again from outside");
    editor->externallyChanged(editor->currentStorage());
    EXPECT_EQ(theme(editor)->text(), "Alpha again from outside");
    EXPECT_FALSE(editor->isDocumentEdited());
    ASSERT_EQ(hostOf(editor)->notifications.size(), 1);
    const QString message = hostOf(editor)->notifications.first();
    const QDir recovered(controller->recoveryDirectory());
    const QStringList copies = recovered.entryList({"*.qvrx"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    const QString copy = recovered.filePath(copies.first());
    EXPECT_TRUE(message.contains(copy)) << message.toStdString();

    // The copy is a whole map container holding the edit.
    if (toolAvailable("unzip")) {
        EXPECT_EQ(runTool("unzip", {"-tq", copy}).exitCode, 0);
    }
    QvrxArchiveReader reader(copy);
    MindMap map;
    ASSERT_TRUE(map.readFromData(reader.extractMindMapDocument(), QString(), MindMapFormatXml));
    EXPECT_EQ(map.mainCentralTheme()->text(), "My edit");
}

// A map written by a newer version opens, and the user is told once, as it opens, that saving it
// here may lose what that version added; a map of this version opens without a word.
TEST_F(EditorDocumentTest, AMapFromANewerVersionOpensAndTheUserIsToldOnce) {
    const auto newerVersionOf = [this](const QString &id) {
        QByteArray xml = fileBytes(local()->filePath(id));
        const QByteArray ours = "doc-version=\"" + QByteArray::number(lastQvrxDocumentVersion) + '"';
        EXPECT_TRUE(xml.contains(ours));
        xml.replace(ours, "doc-version=\"99\"");
        EXPECT_TRUE(writeFileAtomically(local()->filePath(id), xml));
    };
    local()->addMap("A", "Alpha");
    local()->addMap("B", "Bravo");
    newerVersionOf("A");
    QV1EditorDocument *editor = newEditor();
    RecordingWindowHost *host = hostOf(editor);

    editor->openStorage(local(), "B", QVariant());
    EXPECT_TRUE(host->notifications.isEmpty());

    editor->openStorage(local(), "A", QVariant());
    ASSERT_TRUE(editor->currentStorage());
    EXPECT_EQ(theme(editor)->text(), "Alpha");
    ASSERT_EQ(host->notifications.size(), 1);
    EXPECT_TRUE(host->notifications.first().contains(
        localizedString(QStringLiteral("map_from_newer_version_message"))));

    // Read again after an outside change, it is the same open map: nothing more is said.
    local()->addMap("A", "Alpha from outside");
    newerVersionOf("A");
    editor->externallyChanged(editor->currentStorage());
    EXPECT_EQ(theme(editor)->text(), "Alpha from outside");
    EXPECT_EQ(host->notifications.size(), 1);
}

// Opening a map that cannot be read (File > Open, Open Recent, a click in a list) says why and
// leaves the map shown before on show, saved, with its selection, instead of an empty editor.
TEST_F(EditorDocumentTest, AMapThatCannotBeReadLeavesTheMapShownBeforeOnShow) {
    local()->addMap("A", "Alpha", {"one", "two"});
    local()->addMap("B", "Bravo");
    ASSERT_TRUE(writeFileAtomically(local()->filePath("B"), "<not a map"));
    QV1EditorDocument *editor = newEditor();
    editor->openStorage(local(), "A", QVariant());
    MindMapNode *selected = theme(editor)->children().at(1).get();
    editor->mindMap()->setSelectedNode(selected);
    const QString selectedGuid = selected->guid();
    edit(editor, "Alpha, edited");
    const bool couldGoBack = editor->canNavigateBackward();

    editor->openStorage(local(), "B", QVariant());
    EXPECT_EQ(hostOf(editor)->errors.size(), 1);
    ASSERT_NE(editor->currentStorage(), nullptr) << "the editor shows no map";
    EXPECT_EQ(editor->currentStorage()->id(), "A");
    EXPECT_EQ(theme(editor)->text(), "Alpha, edited");
    EXPECT_FALSE(editor->isDocumentEdited());
    EXPECT_EQ(local()->storedThemeText("A"), "Alpha, edited");
    EXPECT_EQ(editor->mindMap()->selectedElementGuid(), selectedGuid);
    EXPECT_EQ(editor->canNavigateBackward(), couldGoBack) << "Back leads to the map shown";
}

TEST_F(EditorDocumentTest, AnOutsideChangeThatCannotBeReadKeepsTheMapShownAndSaysWhy) {
    local()->addMap("A", "Alpha");
    QV1EditorDocument *editor = newEditor();
    editor->openStorage(local(), "A", QVariant());
    const QByteArray unreadable = "<not a map";
    const QString mapFile = local()->filePath("A");
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited" : "unedited");
        hostOf(editor)->errors.clear();
        if (edited)
            edit(editor, "My edit");
        const QString shown = theme(editor)->text();
        ASSERT_TRUE(writeFileAtomically(mapFile, unreadable));
        editor->externallyChanged(editor->currentStorage());
        EXPECT_EQ(hostOf(editor)->errors.size(), 1);
        EXPECT_TRUE(editor->mindMap()->enabled());
        EXPECT_EQ(theme(editor)->text(), shown);
        EXPECT_EQ(editor->isDocumentEdited(), edited);
        EXPECT_EQ(readFile(mapFile), unreadable); // nothing written over the file
    }
}

// A version another program wrote that cannot be read is not lost to the next save: the save keeps
// it in a recovery copy first, once, and says where; while no copy can be written nothing is saved.
TEST_F(EditorDocumentTest, ASaveOverAnOutsideVersionThatCannotBeReadKeepsItInACopyFirst) {
    QDir recovered(controller->recoveryDirectory());
    auto copies = [&] { return recovered.entryList({"*.qvrx"}, QDir::Files); };
    const QByteArray unreadable = "<not a map";
    local()->addMap("A", "Alpha");
    const QString mapFile = local()->filePath("A");
    QV1EditorDocument *editor = newEditor();
    editor->openStorage(local(), "A", QVariant());
    // Edits made before the change or after it: the autosave keeps the file all the same.
    for (const bool editedBefore : {true, false}) {
        SCOPED_TRACE(editedBefore ? "edited before" : "edited after");
        ASSERT_TRUE(recovered.removeRecursively());
        hostOf(editor)->notifications.clear();
        hostOf(editor)->errors.clear();
        if (editedBefore)
            edit(editor, "Before");
        ASSERT_TRUE(writeFileAtomically(mapFile, unreadable));
        editor->externallyChanged(editor->currentStorage());
        if (!editedBefore)
            edit(editor, "After");
        EXPECT_TRUE(copies().isEmpty()); // nothing is kept until a save would write over it

        if (editedBefore) {
            const QString blocker = blockRecoveryFolder();
            EXPECT_FALSE(editor->commitEditor());
            EXPECT_EQ(hostOf(editor)->errors.size(), 2); // the file unread, then the save held back
            EXPECT_EQ(readFile(mapFile), unreadable);
            EXPECT_TRUE(editor->isDocumentEdited());
            ASSERT_TRUE(QFile::remove(blocker));
        }
        now = now.addSecs(310);
        editor->autoSaveTimerTick();
        EXPECT_FALSE(editor->isDocumentEdited());
        EXPECT_EQ(local()->storedThemeText("A"), editedBefore ? "Before" : "After");
        ASSERT_EQ(copies().size(), 1);
        const QString copy = recovered.filePath(copies().first());
        EXPECT_EQ(QvrxArchiveReader(copy).extractMindMapDocument(), unreadable);
        ASSERT_EQ(hostOf(editor)->notifications.size(), 1);
        EXPECT_TRUE(hostOf(editor)->notifications.first().contains(copy));

        // Kept once: the saves after it write the map alone.
        edit(editor, "Later");
        editor->saveDocument();
        EXPECT_EQ(copies().size(), 1);
        EXPECT_EQ(hostOf(editor)->notifications.size(), 1);
    }

    // An unreadable version that a readable one replaced before the save is not kept.
    ASSERT_TRUE(recovered.removeRecursively());
    ASSERT_TRUE(writeFileAtomically(mapFile, unreadable));
    editor->externallyChanged(editor->currentStorage());
    local()->addMap("A", "Alpha again");
    editor->externallyChanged(editor->currentStorage());
    edit(editor, "Mine");
    editor->saveDocument();
    EXPECT_EQ(local()->storedThemeText("A"), "Mine");
    EXPECT_TRUE(copies().isEmpty());
}

// Two windows on one cached map (a cloud's copy): what the first saved is what
// the second shows, so that once the second may write it keeps those edits.
TEST_F(EditorDocumentTest, TwoWindowsOnOneCachedMapKeepTheEditsOfBoth) {
    ExternalProvider::setProviderCacheRootDirectory(dir.filePath("storages"));
    const auto restoreRoot = qScopeGuard([] { ExternalProvider::setProviderCacheRootDirectory(QString()); });
    const QString folder = dir.filePath("cloud");
    const QString mapFile = writePlanContainer(folder, readFile(local()->filePath(local()->addMap("A", "Alpha"))));

    // Registered, as a cloud's provider is, so that the write lock finds it again.
    const auto provider = std::make_shared<TemporaryProvider>(folder);
    MindMapProviders::instance().registerProvider(provider);
    const auto unregister = qScopeGuard([&] { MindMapProviders::instance().unregisterProvider(provider.get()); });
    QV1EditorDocument *first = newEditor();
    QV1EditorDocument *second = newEditor(true);
    const auto closeBoth = qScopeGuard([&] {
        for (QV1EditorDocument *editor : {first, second})
            editor->openStorage(nullptr, QString(), QVariant());
    });
    first->openStorage(provider.get(), "Plan.qvrx", QVariant());
    second->openStorage(provider.get(), "Plan.qvrx", QVariant());
    ASSERT_TRUE(second->forcedReadOnly());

    edit(first, "First window's edit");
    first->saveDocument();
    ASSERT_TRUE(QTest::qWaitFor([&] { return theme(second)->text() == "First window's edit"; }, 30000));
    EXPECT_FALSE(second->isDocumentEdited());
    EXPECT_TRUE(hostOf(second)->notifications.isEmpty()) << "a window without edits reloads in silence";

    // The first window closes; the second writes from then on.
    first->openStorage(nullptr, QString(), QVariant());
    ASSERT_FALSE(second->forcedReadOnly());
    edit(second, theme(second)->text() + " and more");
    second->saveDocument();
    MindMap saved;
    ASSERT_TRUE(
        saved.readFromData(QvrxArchiveReader(mapFile).extractMindMapDocument(), QString(), MindMapFormatXml));
    EXPECT_EQ(saved.mainCentralTheme()->text(), "First window's edit and more");
}

// A map kept as a container, as map files on disk and cached cloud maps are:
// another program replaces it with one that cannot be unpacked. The editor's
// unpacked copy is not that version, so nothing is reloaded: the error says
// the file could not be read, the edits stay in the editor (none go to a
// recovery copy), a revert cannot take the stale copy for the saved file, and
// the next save keeps the unreadable version in a recovery copy first.
TEST_F(EditorDocumentTest, AnOutsideContainerThatCannotBeUnpackedIsNotTakenForTheMap) {
    ExternalProvider::setProviderCacheRootDirectory(dir.filePath("storages"));
    const auto restoreRoot = qScopeGuard([] { ExternalProvider::setProviderCacheRootDirectory(QString()); });
    const QString folder = dir.filePath("maps");
    QByteArray container;
    const QString mapFile =
        writePlanContainer(folder, readFile(local()->filePath(local()->addMap("A", "Alpha"))), &container);
    // The signature and the first entry's header stay; the rest of the container is cut off.
    const QByteArray damaged = container.left(container.size() / 2);
    ASSERT_TRUE(hasPKZIPSignature(damaged));

    TemporaryProvider provider(folder);
    QV1EditorDocument *editor = newEditor();
    editor->openStorage(&provider, "Plan.qvrx", QVariant());
    ASSERT_EQ(theme(editor)->text(), "Alpha");
    RecordingWindowHost *host = hostOf(editor);
    const QDir recovered(controller->recoveryDirectory());
    auto copies = [&] { return recovered.entryList({"*.qvrx"}, QDir::Files); };

    edit(editor, "My edit");
    ASSERT_TRUE(writeFileAtomically(mapFile, damaged));
    editor->externallyChanged(editor->currentStorage());
    ASSERT_EQ(host->errors.size(), 1);
    EXPECT_EQ(host->errors.first().description, localizedString(QStringLiteral("map_file_unreadable_error")));
    EXPECT_TRUE(host->notifications.isEmpty()) << "nothing says the map was reloaded";
    EXPECT_EQ(theme(editor)->text(), "My edit");
    EXPECT_TRUE(editor->isDocumentEdited());
    EXPECT_TRUE(copies().isEmpty());
    EXPECT_EQ(readFile(mapFile), damaged);

    host->revertAnswer = true;
    editor->revertDocumentToSaved();
    EXPECT_EQ(host->errors.size(), 2);
    EXPECT_EQ(theme(editor)->text(), "My edit");
    EXPECT_TRUE(editor->isDocumentEdited());

    editor->saveDocument();
    EXPECT_FALSE(editor->isDocumentEdited());
    ASSERT_EQ(copies().size(), 1);
    const QString copy = recovered.filePath(copies().first());
    EXPECT_EQ(readFile(copy), damaged);
    ASSERT_EQ(host->notifications.size(), 1);
    EXPECT_TRUE(host->notifications.first().contains(copy));
    MindMap saved;
    ASSERT_TRUE(
        saved.readFromData(QvrxArchiveReader(mapFile).extractMindMapDocument(), QString(), MindMapFormatXml));
    EXPECT_EQ(saved.mainCentralTheme()->text(), "My edit");
    editor->openStorage(nullptr, QString(), QVariant());
}

// A map file whose container cannot be unpacked is named with the unpacking's reason when it is
// opened, where the alert said the map's working copy was no such file.
TEST_F(EditorDocumentTest, AContainerThatCannotBeUnpackedSaysWhyWhenOpened) {
    ExternalProvider::setProviderCacheRootDirectory(dir.filePath("storages"));
    const auto restoreRoot = qScopeGuard([] { ExternalProvider::setProviderCacheRootDirectory(QString()); });
    const QString folder = dir.filePath("maps");
    ASSERT_TRUE(QDir().mkpath(folder));
    QvrxArchiveWriter writer;
    writer.addMindMapDocumentData(readFile(local()->filePath(local()->addMap("A", "Alpha"))));
    const QByteArray container = writer.getArchiveData();
    const QByteArray damaged = container.left(container.size() / 2);
    ASSERT_TRUE(writeFileAtomically(QDir(folder).filePath("Plan.qvrx"), damaged));
    QuorvixError unpacking;
    ASSERT_FALSE(QvrxArchiveReader(damaged, &unpacking).isValid());
    ASSERT_FALSE(unpacking.isNull());

    TemporaryProvider provider(folder);
    QV1EditorDocument *editor = newEditor();
    editor->openStorage(&provider, "Plan.qvrx", QVariant());
    RecordingWindowHost *host = hostOf(editor);
    ASSERT_EQ(host->errors.size(), 1);
    EXPECT_EQ(host->errors.first().description, localizedString(QStringLiteral("map_file_unreadable_error")));
    EXPECT_EQ(host->errors.first().failureReason, unpacking.description);
    editor->openStorage(nullptr, QString(), QVariant());
}

// An outside change is read once, however large the map: the check that it can be read and the
// reload share one parse of the file.
TEST_F(EditorDocumentTest, AnOutsideChangeIsReadOnce) {
    struct CountingSerializer : QvrxMindMapSerializer {
        MindMapSerializer *installed = MindMapSerializer::instance();
        int parses = 0;
        CountingSerializer() { MindMapSerializer::setInstance(this); }
        ~CountingSerializer() override { MindMapSerializer::setInstance(installed); }
        std::unique_ptr<ParsedMindMapState> parseUndoState(MindMap *map, const QByteArray &state,
                                                           QuorvixError *error) override {
            ++parses;
            return QvrxMindMapSerializer::parseUndoState(map, state, error);
        }
        bool readMindMapData(MindMap *map, const QByteArray &data, int format, QuorvixError *error) override {
            ++parses;
            return QvrxMindMapSerializer::readMindMapData(map, data, format, error);
        }
    };
    local()->addMap("A", "Alpha");
    local()->retitled["A"] = "Alpha"; // the title as a list knows it: the test storage reads no file for it
    QV1EditorDocument *editor = newEditor();
    editor->openStorage(local(), "A", QVariant());
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited" : "unedited");
        if (edited)
            edit(editor, "My edit");
        const QString outside = edited ? "Second from outside" : "First from outside";
        local()->addMap("A", outside, {"child"});
        CountingSerializer counting;
        editor->externallyChanged(editor->currentStorage());
        EXPECT_EQ(counting.parses, 1);
        EXPECT_EQ(theme(editor)->text(), outside);
        EXPECT_EQ(theme(editor)->children().size(), 1);
        EXPECT_FALSE(editor->isDocumentEdited());
    }
}

// Text typed into a topic of a map not edited before is kept in a recovery
// copy when the map goes from the editor (an outside change reloads it, or its
// storage goes away): the typing is committed first.
TEST_F(EditorDocumentTest, TextBeingTypedWhenTheMapGoesIsKeptInARecoveryFile) {
    // Typing not yet committed, which the end of the editor modes commits as the canvas's in-place
    // editor does.
    struct TypingEditor : MindMapNodeEditor {
        MindMap *map = nullptr;
        QString typed;
        void cancelEditorModes() override {
            if (typed.isEmpty())
                return;
            const QString text = std::exchange(typed, QString());
            map->pushStateToUndoManager(QString());
            map->mainCentralTheme()->setText(text, TextFormatPlain);
        }
    };
    const struct {
        const char *what;
        std::function<void(QV1EditorDocument *)> mapGoes;
    } cases[] = {
        {"an outside change",
         [this](QV1EditorDocument *editor) {
             local()->addMap("A", "Alpha from outside");
             editor->externallyChanged(editor->currentStorage());
         }},
        {"the storage going away", [](QV1EditorDocument *editor) { editor->currentStorage()->dispose(); }},
    };
    local()->addMap("A", "Alpha");
    QV1EditorDocument *editor = newEditor();
    const QDir recovered(controller->recoveryDirectory());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString &name : recovered.entryList({"*.qvrx"}, QDir::Files))
            QFile::remove(recovered.filePath(name));
        hostOf(editor)->notifications.clear();
        editor->openStorage(local(), "A", QVariant());
        TypingEditor typing;
        typing.map = editor->mindMap();
        typing.typed = "Typed, not committed";
        editor->mindMap()->setNodeEditor(&typing);
        const auto detach = qScopeGuard([&] { editor->mindMap()->setNodeEditor(nullptr); });
        ASSERT_FALSE(editor->isDocumentEdited());

        c.mapGoes(editor);
        const QStringList copies = recovered.entryList({"*.qvrx"}, QDir::Files);
        ASSERT_EQ(copies.size(), 1);
        QvrxArchiveReader reader(recovered.filePath(copies.first()));
        MindMap map;
        ASSERT_TRUE(map.readFromData(reader.extractMindMapDocument(), QString(), MindMapFormatXml));
        EXPECT_EQ(map.mainCentralTheme()->text(), "Typed, not committed");
        EXPECT_EQ(hostOf(editor)->notifications.size(), 1);
    }
}

TEST_F(EditorDocumentTest, AMapOfAProviderNotReadyOpensWhenItIsUnlessTheUserMovedOn) {
    auto cloud = std::make_shared<FileTestProvider>(ProviderType::Dropbox, dir.filePath("cloud"));
    ScopedProvider scope(cloud);
    cloud->addMap("C", "Cloud map");
    local()->addMap("A", "Alpha");
    cloud->initialized = false;

    QV1EditorDocument *editor = newEditor();
    editor->asyncOpenMindMap("Dropbox", "C", QVariant());
    EXPECT_EQ(editor->currentStorage(), nullptr);
    ASSERT_TRUE(editor->restorePoint());
    local()->finishInitialization(); // another provider: ignored
    EXPECT_EQ(editor->currentStorage(), nullptr);
    cloud->finishInitialization();
    EXPECT_EQ(editor->title(), "Cloud map");
    EXPECT_FALSE(editor->restorePoint());

    QV1EditorDocument *other = newEditor();
    cloud->initialized = false;
    other->asyncOpenMindMap("Dropbox", "C", QVariant());
    other->openStorage(local(), "A", QVariant()); // the user opened another map meanwhile
    cloud->finishInitialization();
    EXPECT_EQ(other->title(), "Alpha");

    // A map that no longer exists at a synchronous provider: a warning, nothing else.
    other->asyncOpenMindMap("Local", "gone", QVariant());
    EXPECT_EQ(other->title(), "Alpha");
    EXPECT_EQ(hostOf(editor)->notifications.last(), "|" + localizedString("map_list_map_not_found"));
}

TEST_F(EditorDocumentTest, UnreadableMapFilesLeaveTheEditorEmpty) {
    QV1EditorDocument *editor = newEditor();
    // The zip container where the plain map document is expected: no map, no error.
    QFile zipped(local()->filePath("Z"));
    ASSERT_TRUE(zipped.open(QIODevice::WriteOnly));
    zipped.write(QByteArray("PK\x03\x04", 4) + QByteArray(100, '\0'));
    zipped.close();
    editor->openStorage(local(), "Z", QVariant());
    EXPECT_EQ(editor->currentStorage(), nullptr);
    EXPECT_TRUE(hostOf(editor)->errors.isEmpty());

    // A damaged document: no map, the reader's error shown once.
    QFile damaged(local()->filePath("D"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("<quorvix-mindmaps><mindmap");
    damaged.close();
    editor->openStorage(local(), "D", QVariant());
    EXPECT_EQ(editor->currentStorage(), nullptr);
    EXPECT_EQ(hostOf(editor)->errors.size(), 1);

    // A map that does not exist: no storage, nothing shown, nothing said.
    editor->openStorage(local(), "missing", QVariant());
    EXPECT_EQ(editor->currentStorage(), nullptr);
    EXPECT_EQ(hostOf(editor)->errors.size(), 1);
}

TEST_F(EditorDocumentTest, ANewMapGetsItsFirstThemeAndIsSavedLikeAnyChange) {
    QV1EditorDocument *editor = newEditor();
    const QString id = local()->createNewMindMapWithReference(nullptr, QString(), QString());
    editor->openStorage(local(), id, QVariant());
    ASSERT_EQ(editor->mindMap()->nodes().size(), 1);
    EXPECT_EQ(theme(editor)->editingState(), 1); // waiting for its first text
    EXPECT_TRUE(editor->isDocumentEdited());
    EXPECT_EQ(editor->nextAutoSaveTime(), now.addSecs(300));
    EXPECT_TRUE(editor->commitEditor());
    MindMap stored;
    QFile file(local()->filePath(id));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(stored.readFromData(file.readAll(), QString(), MindMapFormatXml));
    EXPECT_EQ(stored.nodes().size(), 1);
}

// The store writes a new map with the placeholder text "Central Theme" as its theme text: it is
// a placeholder too, so the theme waits for its first text and typing replaces it.
TEST_F(EditorDocumentTest, ANewMapFromTheStoreWaitsForItsFirstThemeText) {
    const QString placeholder = localizedString(QStringLiteral("mindmap_default_central_theme_text"));
    const QString guid = createGUIDString();
    ASSERT_TRUE(writeFileAtomically(local()->filePath(guid), QvrxMindMapWriter::getEmptyMindMapData(guid, placeholder)));
    QV1EditorDocument *editor = newEditor();
    editor->openStorage(local(), guid, QVariant());
    ASSERT_EQ(editor->mindMap()->nodes().size(), 1);
    EXPECT_EQ(theme(editor)->editingState(), 1);

    // A theme text of the user's own (a template's) is kept as it is.
    const QString named = createGUIDString();
    ASSERT_TRUE(writeFileAtomically(local()->filePath(named), QvrxMindMapWriter::getEmptyMindMapData(named, "Budget")));
    QV1EditorDocument *other = newEditor();
    other->openStorage(local(), named, QVariant());
    ASSERT_EQ(other->mindMap()->nodes().size(), 1);
    EXPECT_EQ(theme(other)->text(), QStringLiteral("Budget"));
    EXPECT_EQ(theme(other)->editingState(), 0);
}

TEST_F(EditorDocumentTest, AStorageThatGoesAwayUnderEditsLeavesThemInARecoveryFile) {
    local()->addMap("A", "Alpha");
    QV1EditorDocument *editor = newEditor();
    editor->openStorage(local(), "A", QVariant());
    edit(editor, "Alpha edited");
    int switches = 0;
    NotificationCenter::defaultCenter().addObserver(AfterChangingMindMapNotification, editor,
                                                    [&](const Notification &) { ++switches; });
    editor->currentStorage()->dispose(); // the provider drops it (an account removed, say)
    EXPECT_EQ(editor->currentStorage(), nullptr);
    EXPECT_EQ(switches, 1);
    const QStringList copies = QDir(controller->recoveryDirectory()).entryList({"*.qvrx"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    ASSERT_EQ(hostOf(editor)->notifications.size(), 1);
    EXPECT_TRUE(hostOf(editor)->notifications.first().contains(copies.first()));
}

// Where no recovery copy can be written either, the edits of a storage that goes away are not
// dropped without a word: the editor says that they could not be kept.
TEST_F(EditorDocumentTest, AStorageThatGoesAwayUnderEditsNoCopyCanKeepSaysSo) {
    local()->addMap("A", "Alpha");
    QV1EditorDocument *editor = newEditor();
    editor->openStorage(local(), "A", QVariant());
    edit(editor, "Alpha edited");
    const QString blocker = blockRecoveryFolder();
    editor->currentStorage()->dispose();
    EXPECT_EQ(editor->currentStorage(), nullptr);
    ASSERT_EQ(hostOf(editor)->errors.size(), 1);
    EXPECT_EQ(hostOf(editor)->errors.first().code, RecoveryFileWriteError);
    EXPECT_TRUE(hostOf(editor)->notifications.isEmpty());
    ASSERT_TRUE(QFile::remove(blocker));
}

TEST_F(EditorDocumentTest, TheBackMenuListsTheRecentMapsThatStillExist) {
    local()->addMap("A", "Alpha");
    local()->addMap("B", "Beta");
    local()->addMap("C", "Gamma");
    QV1EditorDocument *editor = newEditor();
    for (const char *id : {"A", "B", "C"})
        editor->openStorage(local(), id, QVariant());
    QFile::remove(local()->filePath("A")); // gone meanwhile
    HistoryMenu menu(editor);
    menu.menuNeedsUpdate();
    QStringList titles;
    for (QAction *action : menu.actions())
        titles << action->text();
    EXPECT_EQ(titles, QStringList({"Beta"}));
    EXPECT_EQ(idsOf(RecentHistoryList::instance()), QStringList({"B"}));
    menu.menuItemClicked(menu.actions().first());
    EXPECT_EQ(editor->title(), "Beta");
}

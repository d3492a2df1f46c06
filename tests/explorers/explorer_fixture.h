/*
 * Gives the explorer tests a store, a registered editor and a way to build explorers that act on
 * both. SetUp prepares the store and registers the editor before a test asks makeExplorer for an
 * active explorer, and TearDown takes the pieces down in the opposite order. ShowingEditor keeps a
 * storage alive for whatever it was last told to show. AlertAnswerer stands apart: a test creates
 * it before the call that raises a message box, since a modal box holds up its caller until a
 * button is clicked.
 */
#pragma once

// The local store on a temporary data root with one open editor, and the
// explorers' services installed, for the explorer tests.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "explorers/local/local_mind_map_explorer.h"
#include "explorers/sidebar/navigation_items.h"
#include "store/editor_interfaces.h"
#include "store/local_provider.h"
#include "store/mind_map_providers.h"
#include "store/store_fixture.h"
#include "store/store_test_doubles.h"

namespace quorvix::test {

// An editor that shows what it is told to open.
class ShowingEditor : public RecordingEditor {
public:
    using RecordingEditor::RecordingEditor;
    // The base class records the call first; a null provider then leaves both held and storage
    // null.
    void openStorage(MindMapProvider *provider, const QString &storageId, const QVariant &info) override {
        RecordingEditor::openStorage(provider, storageId, info);
        held = provider ? MindMapStorage::make<CountingStorage>(provider, storageId) : nullptr;
        storage = held.get();
    }
    // Changes what is shown without going through openStorage, so no open is recorded and opens()
    // lists only what was asked for.
    void show(MindMapProvider *provider, const QString &id) {
        held = provider ? MindMapStorage::make<CountingStorage>(provider, id) : nullptr;
        storage = held.get();
    }
    QStringList opens() const { return events.filter(QStringLiteral("open:")); }
    // Owns the object that storage points at, so the two are replaced together.
    std::shared_ptr<MindMapStorage> held;
};

// Answers the next alert (QMessageBox) with its first button or Cancel, and counts the alerts.
struct AlertAnswerer {
    explicit AlertAnswerer(bool confirm) : m_confirm(confirm) { arm(); }
    void arm() {
        QTimer::singleShot(0, &m_context, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) {
                // The timer may fire before the box is up, so the look is repeated, 50 looks in
                // all; after that the answerer gives up and asked stays unchanged.
                if (++m_tries < 50)
                    arm();
                return;
            }
            ++asked;
            texts << box->text() << box->informativeText();
            plain = box->textFormat() == Qt::PlainText;
            // When confirming, a button with the destructive role wins over the first button.
            QAbstractButton *button = m_confirm ? box->buttons().value(0) : box->escapeButton();
            for (QAbstractButton *candidate : box->buttons())
                if (m_confirm && box->buttonRole(candidate) == QMessageBox::DestructiveRole)
                    button = candidate;
            button->click();
        });
    }
    int asked = 0;
    bool plain = false;
    QStringList texts;

private:
    bool m_confirm;
    int m_tries = 0;
    QObject m_context; // pending answers go with the answerer
};

class ExplorerTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        installExplorerServices();
        store->setSortingMode(StoreSortingMode::Manual);
        EditorInterfaces::registerEditor(&editor);
    }
    void TearDown() override {
        // The explorers go first, while the editor is still registered and the store still stands.
        explorers.clear();
        EditorInterfaces::unregisterEditor(&editor);
        StoreTest::TearDown();
    }
    LocalMindMapExplorer *makeExplorer(int mode = ExplorerModeBrowsing) {
        auto explorer = std::make_unique<LocalMindMapExplorer>(mode);
        QWidget *view = explorer->view();
        view->resize(320, 640);
        explorer->setActive(true);
        explorers.push_back(std::move(explorer));
        // The fixture keeps ownership; the pointer is valid until TearDown clears the list.
        return explorers.back().get();
    }
    MindMapStoreFolderPtr addFolder(const QString &title, MindMapStoreFolder *parent = nullptr) {
        return store->addNewFolder(parent ? parent : store->rootFolder().get(), title);
    }
    MindMapProvider *local() const { return store->localProvider().get(); }
    // Selects the items as the user would (the commit check applies).
    static void userSelect(LocalMindMapExplorer *explorer, const QList<const MindMapStoreItem *> &items) {
        QItemSelectionModel *model = explorer->outlineView()->selectionModel();
        QItemSelection selection;
        for (const MindMapStoreItem *item : items) {
            // An item may lie in a closed folder, so its parents are opened before its index is
            // looked up.
            explorer->adapter()->expandParentsOf(item);
            const QModelIndex index = explorer->adapter()->indexForItem(item);
            selection.select(index, index);
        }
        if (items.isEmpty())
            model->select(QItemSelection(), QItemSelectionModel::Clear);
        else
            model->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // NoUpdate moves the current index to the last item without changing the selection made
        // above.
        if (!items.isEmpty())
            model->setCurrentIndex(explorer->adapter()->indexForItem(items.last()),
                                   QItemSelectionModel::NoUpdate);
    }
    // Runs the event loop (deferred deletes too) until the window is gone.
    static bool waitGone(const QPointer<QWidget> &window, int timeoutMs = 3000) {
        return waitFor(
            [&] {
                // Plain event processing can leave deleteLater requests waiting for an outer loop,
                // so they are flushed here by name.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return window.isNull();
            },
            timeoutMs);
    }
    static QStringList childTitles(const MindMapStoreFolder *folder) {
        QStringList list;
        for (const MindMapStoreItemPtr &child : folder->orderedChildren())
            list << child->title();
        return list;
    }

    // Declared before explorers, so it is destroyed after them.
    ShowingEditor editor{QStringLiteral("main")};
    std::vector<std::unique_ptr<LocalMindMapExplorer>> explorers;
};

} // namespace quorvix::test

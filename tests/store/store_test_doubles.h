#pragma once

#include <functional>

#include <QStringList>

#include "store/editor_interface.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_storage.h"
#include "store/mind_map_storage_delegate.h"

namespace quorvix::test {

// A storage that counts how often it was opened and closed.
class CountingStorage : public MindMapStorage {
public:
    CountingStorage(MindMapProvider *provider, const QString &id) : MindMapStorage(provider, id) {}
    void open() override {
        // Counted before the base class runs, so this is the number of calls, whether or not the
        // call changed anything.
        ++opens;
        MindMapStorage::open();
    }
    void close() override {
        ++closes;
        MindMapStorage::close();
    }
    int opens = 0;
    int closes = 0;
};

// A provider of any type whose storages are CountingStorages.
class FakeProvider : public MindMapProvider {
public:
    explicit FakeProvider(ProviderType type = ProviderType::Dropbox, QString title = QStringLiteral("Cloud"))
        : MindMapProvider(type), m_title(std::move(title)) {}
    QString title() const override { return m_title; }
    bool hasCaseSensitivePathLinks() const override { return caseSensitivePathLinks; }
    // The caller gets the base pointer type, so a test that wants the counts has to cast it back
    // to CountingStorage.
    MindMapStoragePtr createStorage(const QString &storageId) override {
        return MindMapStorage::make<CountingStorage>(this, storageId);
    }
    bool caseSensitivePathLinks = false;

private:
    QString m_title;
};

// Records what a storage tells its editor document.
class RecordingDelegate : public MindMapStorageDelegate {
public:
    void recyclerStatusChanged(MindMapStorage *storage) override {
        // The state is read during the call and written as 1 or 0, for example "recycler:1".
        events << QStringLiteral("recycler:%1").arg(storage->inRecycler());
    }
    void externallyChanged(MindMapStorage *) override { events << QStringLiteral("changed"); }
    void dropStorage(MindMapStorage *storage) override {
        events << QStringLiteral("drop");
        // Sampled inside the call, because the test could not tell afterwards whether the storage
        // was detached and closed before or after the delegate was told.
        delegateWhenDropped = storage->delegate();
        openWhenDropped = storage->isOpen();
    }
    QStringList events;
    // A non-null marker that matches no real delegate, so "never dropped" can be told from
    // "dropped with no delegate". It is for comparing only and must not be dereferenced.
    MindMapStorageDelegate *delegateWhenDropped = reinterpret_cast<MindMapStorageDelegate *>(1);
    bool openWhenDropped = false;
};

// Reopens its storage when told of an outside change, as an editor reloads.
struct ReloadingDelegate : MindMapStorageDelegate {
    void externallyChanged(MindMapStorage *storage) override {
        ++reloads;
        // Calls back into the storage while that storage is still notifying.
        storage->reopen();
    }
    int reloads = 0;
};

// An open editor that records the broadcasts it hears.
class RecordingEditor : public EditorInterface {
public:
    explicit RecordingEditor(QString id, bool assistant = false)
        : m_id(std::move(id)), m_assistant(assistant) {}
    QString editorId() const override { return m_id; }
    bool isAssistantEditor() const override { return m_assistant; }
    MindMapStorage *currentStorage() const override { return storage; }
    MindMap *shownMindMap() const override { return shown; }
    void openStorage(MindMapProvider *provider, const QString &storageId, const QVariant &) override {
        events << QStringLiteral("open:%1:%2")
                      .arg(provider ? provider->id() : QStringLiteral("null"), storageId);
        // Only a null provider changes the storage. For a real one the call is just recorded, and
        // the test sets the storage field itself.
        if (!provider)
            storage = nullptr;
    }
    void asyncOpenMindMap(const QString &providerId, const QString &mindMapId, const QVariant &) override {
        events << QStringLiteral("asyncOpen:%1:%2").arg(providerId, mindMapId);
        if (onAsyncOpen)
            onAsyncOpen(mindMapId);
    }
    // What opening starts besides being recorded (a download the test holds).
    std::function<void(const QString &)> onAsyncOpen;
    bool isEditorModified() const override { return modified; }
    void commitModelessEditors() override { events << QStringLiteral("commitModeless"); }
    bool commitEditor() override {
        events << QStringLiteral("commit");
        // A failing commit is recorded like a successful one, and neither clears the modified
        // flag.
        return !failCommit;
    }
    void mindMapDeleted(MindMapProvider *provider, const QString &mindMapId) override {
        // A null provider gives an empty field here, as in "deleted::id", whereas openStorage
        // writes "null".
        events << QStringLiteral("deleted:%1:%2").arg(provider ? provider->id() : QString(), mindMapId);
    }
    void mindMapRenamed(MindMapProvider *provider, const QString &oldId, const QString &newId) override {
        events << QStringLiteral("renamed:%1:%2:%3").arg(provider ? provider->id() : QString(), oldId, newId);
    }
    void removeProviderEntries(MindMapProvider *provider) override {
        events << QStringLiteral("forget:%1").arg(provider ? provider->id() : QString());
    }
    QStringList events;
    // Both pointers are borrowed, so the test must keep their targets alive as long as the editor
    // is asked for them.
    MindMapStorage *storage = nullptr;
    MindMap *shown = nullptr; // the map loaded from `storage`, when the test has one
    bool failCommit = false;
    bool modified = false;

private:
    QString m_id;
    bool m_assistant;
};

} // namespace quorvix::test

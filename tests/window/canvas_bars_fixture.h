#pragma once

// Test doubles for the bars over the canvas, the link commands and sharing:
// a provider with chosen capabilities that records uploads, a storage of it,
// the explorers' picker hook that keeps its completions for the test to
// answer, and a feedback delegate that records notifications.
#include "window_fixture.h"

#include <QFile>
#include <QStringList>

#include <functional>
#include <memory>

#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/feedback_progress_delegate.h"
#include "store/mind_map_storage.h"
#include "window/bars/bar_animation.h"
#include "window/shell/explorer_picker_hook.h"

namespace quorvix::test {

class BarsTestProvider : public TestProvider {
public:
    BarsTestProvider(ProviderType type, QString title, int capabilities)
        : TestProvider(type, std::move(title)), caps(capabilities) {}
    ProviderCapabilities capabilities() const override { return ProviderCapabilities(caps); }
    QString uploadMediaFromPath(const QString &localPath, const QString &targetName,
                                MindMapStorage *reference) override {
        QFile file(localPath);
        uploadedData = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        uploads << targetName;
        uploadReferences << reference;
        return uploadAnswer.isEmpty() ? QString() : uploadAnswer;
    }
    int caps;
    QStringList uploads;
    QList<MindMapStorage *> uploadReferences;
    QByteArray uploadedData;
    QString uploadAnswer;
};

class BarsTestStorage : public MindMapStorage {
public:
    BarsTestStorage(MindMapProvider *provider, const QString &id, QString title = QString())
        : MindMapStorage(provider, id), name(std::move(title)) {}
    QString title() const override { return name; }
    QByteArray getMindMapExportData() const override { return exportData; }
    QString name;
    QByteArray exportData;
};

// A registered provider and one storage of it.
struct BarsTestCloud {
    BarsTestCloud(ProviderType type, const QString &title, int capabilities, const QString &mapId,
                  const QString &mapTitle = QString())
        : provider(std::make_shared<BarsTestProvider>(type, title, capabilities)) {
        MindMapProviders::instance().registerProvider(provider);
        storage = MindMapStorage::make<BarsTestStorage>(provider.get(), mapId, mapTitle);
    }
    ~BarsTestCloud() {
        storage->dispose();
        storage.reset();
        MindMapProviders::instance().unregisterProvider(provider.get());
    }
    std::shared_ptr<BarsTestProvider> provider;
    std::shared_ptr<BarsTestStorage> storage;
};

// Keeps each picker request; the test answers it later.
class RecordingPickerHook : public ExplorerPickerHook {
public:
    struct Request {
        QString kind;
        ProviderType type;
        QString currentLink;
        Completion answer;
    };
    void selectMindMapHyperLink(ProviderType type, const QString &currentLink, Completion onSelected) override {
        requests.append({QStringLiteral("map"), type, currentLink, std::move(onSelected)});
    }
    void selectCloudDocLink(ProviderType type, const QString &currentLink, Completion onSelected) override {
        requests.append({QStringLiteral("document"), type, currentLink, std::move(onSelected)});
    }
    void selectImageInCloud(ProviderType type, Completion onSelected) override {
        requests.append({QStringLiteral("image"), type, QString(), std::move(onSelected)});
    }
    QList<Request> requests;
};

// Installs the recording hook for the length of a test.
struct ScopedPickerHook {
    ScopedPickerHook() : hook(std::make_shared<RecordingPickerHook>()) { ExplorerPickerHook::install(hook); }
    ~ScopedPickerHook() { ExplorerPickerHook::install(nullptr); }
    RecordingPickerHook *operator->() const { return hook.get(); }
    std::shared_ptr<RecordingPickerHook> hook;
};

class RecordingFeedback : public FeedbackProgressDelegate {
public:
    RecordingFeedback() {
        previous = FeedbackCenter::feedbackCenter().delegate();
        FeedbackCenter::feedbackCenter().setDelegate(this);
    }
    ~RecordingFeedback() override { FeedbackCenter::feedbackCenter().setDelegate(previous); }
    void startProgress(double, const QString &) override {}
    void progress(double, const QString &) override {}
    void endProgress() override {}
    void showEditorNotification(const std::shared_ptr<FeedbackItem> &item, double) override {
        notes << item->title();
        states << item->state();
    }
    FeedbackProgressDelegate *previous = nullptr;
    QStringList notes;
    QList<quint64> states;
};

// Bars change at once (no 0.25 s slide) for the length of a test.
struct InstantBarAnimations {
    InstantBarAnimations() { BarAnimation::setDuration(0); }
    ~InstantBarAnimations() { BarAnimation::setDuration(BarAnimation::DefaultDuration); }
};

} // namespace quorvix::test

#include "store/cleanup_local_images_process.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include "formats/container/qvrx_data_extractor.h"
#include "model/custom_image_store.h"
#include "platform/resource_images.h"
#include "platform/string_table.h"
#include "store/mind_map_info_item.h"
#include "store/mind_map_store.h"

namespace quorvix {

namespace {

// Runs the call on the main thread's event loop.
void onMainThread(std::function<void()> call) {
    if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(call), Qt::QueuedConnection);
}

} // namespace

CleanupLocalImagesProcess::CleanupLocalImagesProcess(MindMapStore *store)
    : TerminationProcess(localizedString(QStringLiteral("cleanup_image_progress")),
                         ResourceImages::imageNamed(QStringLiteral("trash"))),
      m_store(store ? store : MindMapStore::sharedStore()) {}

CleanupLocalImagesProcess::~CleanupLocalImagesProcess() = default;

void CleanupLocalImagesProcess::run() {
    const std::weak_ptr<bool> alive = m_alive;
    auto finish = [this, alive](int) {
        if (alive.lock())
            setCompleted();
    };
    if (!m_store || !CustomImageStore::hasLocalImageStore()) {
        onMainThread([finish] { finish(0); });
        return;
    }
    // Map files another program wrote or replaced since the store last looked
    // count too: their pictures are not unused only because the store has not
    // heard of them yet.
    m_store->detectOutsideChanges();
    // The files of the maps that hold pictures are read on the worker; the
    // store itself is left alone there (it may be released at quit meanwhile).
    QStringList files;
    bool complete = true;
    for (const MindMapInfoItemPtr &map : m_store->mindMaps()) {
        if (!map->containsImages())
            continue;
        const QString path = map->mindMapFilePath();
        if (path.isEmpty())
            complete = false;
        else
            files << path;
    }
    QThread *worker = QThread::create([files, complete, alive, finish] {
        ReferencedImageKeys inUse;
        inUse.complete = complete;
        for (const QString &path : files) {
            QFile file(path);
            QvrxDataExtractor scan;
            if (!file.open(QIODevice::ReadOnly) ||
                !scan.readFromData(file.readAll(), QvrxDataExtractorOption::CollectImages)) {
                inUse.complete = false;
                continue;
            }
            inUse.keys.unite(scan.images());
        }
        onMainThread([alive, finish, inUse] {
            if (!alive.lock())
                return;
            // An incomplete collection deletes nothing.
            CustomImageStore::localImageStore()->deleteUnusedImagesInBackground(inUse, finish);
        });
    });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

} // namespace quorvix

#include "store/cleanup_local_images_process.h"

#include <QCoreApplication>
#include <QThread>

#include "model/custom_image_store.h"
#include "platform/resource_images.h"
#include "platform/string_table.h"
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
    // The store does not change while the application quits: its list of maps
    // and their files are only read here.
    MindMapStore *store = m_store;
    QThread *worker = QThread::create([store, alive, finish] {
        ReferencedImageKeys inUse = store->collectReferencedImages();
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

#pragma once

#include <memory>

#include "store/termination_process.h"

namespace quorvix {

class MindMapStore;

// A quit-time process that deletes the pictures of the local image store
// that no map of the store refers to any more. The maps are scanned and the
// files deleted on a worker thread; completion is reported on the main
// thread. When any map that holds pictures cannot be read or scanned,
// nothing is deleted.
class CleanupLocalImagesProcess : public TerminationProcess {
public:
    // Over the given store, or the shared one.
    explicit CleanupLocalImagesProcess(MindMapStore *store = nullptr); // initProcess
    ~CleanupLocalImagesProcess() override;

    // Starts the work and returns at once.
    void run() override;

private:
    MindMapStore *m_store;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace quorvix

#pragma once

namespace quorvix {

class MindMapStorage;

// How a storage reaches the editor document bound to it. Every call passes the
// storage concerned.
class MindMapStorageDelegate {
public:
    virtual ~MindMapStorageDelegate() = default;

    // The map's recycle-bin flag changed.
    virtual void recyclerStatusChanged(MindMapStorage *storage) { (void)storage; }
    // The map's file was changed outside the editor: reopen the storage and reload.
    virtual void externallyChanged(MindMapStorage *storage) { (void)storage; }
    // The storage is going away: detach from it and show no map. The storage's
    // delegate is already cleared when this is called.
    virtual void dropStorage(MindMapStorage *storage) { (void)storage; }
};

} // namespace quorvix

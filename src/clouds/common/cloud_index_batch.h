#pragma once

#include <QTimer>

#include <functional>

namespace quorvix {

// The write rule of a cloud's index file (a file-info cache, a folder cache):
// a change outside an update batch writes the file at once; batches nest, and
// the outermost endUpdate() writes once when anything changed inside. With a
// write-behind delay a change outside a batch is written that many
// milliseconds later together with every change made meanwhile, so that a
// run of synchronised files writes a large index a few times, not once per
// file; flush() writes what waits. Main thread only.
class CloudIndexBatch {
public:
    // `save` writes the file and answers whether it could.
    explicit CloudIndexBatch(std::function<bool()> save);
    ~CloudIndexBatch();
    CloudIndexBatch(const CloudIndexBatch &) = delete;
    CloudIndexBatch &operator=(const CloudIndexBatch &) = delete;

    void changed();
    void beginUpdate();
    void endUpdate();
    // Writes now (also inside a batch) and clears the modified mark.
    bool save();
    // Writes now what waits for the write-behind delay (never inside a batch).
    void flush();
    void setWriteBehind(int milliseconds) { m_writeBehindMs = milliseconds; }

    int lockCount() const { return m_lockCount; }
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }
    bool hasPendingWrite() const { return m_timer.isActive(); }
    // How often the file was written.
    int saveCount() const { return m_saveCount; }

private:
    std::function<bool()> m_save;
    int m_lockCount = 0;
    bool m_modified = false;
    int m_saveCount = 0;
    int m_writeBehindMs = 0;
    QTimer m_timer;
};

} // namespace quorvix

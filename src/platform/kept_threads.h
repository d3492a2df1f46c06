#pragma once
// Threads kept between jobs (woken rather than started each time) and the
// pieces of a document one of them writes, taken by the caller once it is done.

#include <QByteArray>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace quorvix {

// A pool of threads woken for each job rather than started: made once with
// the given size and never destroyed (the threads themselves end after
// expiryMs without work).
QThreadPool *makeKeptThreadPool(int maxThreads, int expiryMs);

// The pieces one writer thread made, handed over when it is done.
class HandedOverPieces {
public:
    // Called once by the writing thread, with everything it wrote.
    void handOver(std::vector<QByteArray> pieces) {
        {
            const std::lock_guard lock(m_mutex);
            m_pieces = std::move(pieces);
            m_finished = true;
        }
        m_done.notify_one();
    }
    void waitUntilFinished() {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_finished; });
    }
    bool isFinished() {
        const std::lock_guard lock(m_mutex);
        return m_finished;
    }
    // Only after waitUntilFinished.
    const std::vector<QByteArray> &pieces() const { return m_pieces; }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::vector<QByteArray> m_pieces;
};

} // namespace quorvix

#pragma once
// Threads kept between jobs (woken rather than started each time) and the
// pieces of a document one of them writes, taken by the caller once it is done.

#include <QByteArray>
#include <QThreadPool>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace quorvix {

// A pool of threads woken for each job rather than started: made once with
// the given size and never destroyed (the threads themselves end after
// expiryMs without work).
QThreadPool *makeKeptThreadPool(int maxThreads, int expiryMs);

// The pieces a job writes on a kept thread, handed over when it is done. The one
// waiting for them runs the job itself when no thread has begun it: a pool that
// could not start its thread (no memory left, a process limit) still takes the
// job, and its waiter would otherwise wait for ever.
class HandedOverPieces {
public:
    using Job = std::function<std::vector<QByteArray>()>;

    // Pieces handed over by whoever makes them.
    HandedOverPieces() = default;
    // Pieces of that job, run on a kept thread (runOnThread) or by the waiter.
    explicit HandedOverPieces(Job job) : m_job(std::move(job)) {}

    // Called once by the one that made the pieces (without a job).
    void handOver(std::vector<QByteArray> pieces) { finish(std::move(pieces)); }

    // On the kept thread: runs the job unless the waiter has taken it.
    void runOnThread() {
        if (take())
            finish(m_job());
    }
    // Answers once the pieces are there, running the job here when no thread began it.
    void waitUntilFinished() {
        if (take()) {
            finish(m_job());
            return;
        }
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_state == State::Finished; });
    }
    bool isFinished() {
        const std::lock_guard lock(m_mutex);
        return m_state == State::Finished;
    }
    // Only after waitUntilFinished.
    const std::vector<QByteArray> &pieces() const { return m_pieces; }

private:
    enum class State { Waiting, Running, Finished };
    bool take() {
        const std::lock_guard lock(m_mutex);
        if (m_state != State::Waiting || !m_job)
            return false;
        m_state = State::Running;
        return true;
    }
    void finish(std::vector<QByteArray> pieces) {
        {
            const std::lock_guard lock(m_mutex);
            m_pieces = std::move(pieces);
            m_job = nullptr; // what it holds goes with the run
            m_state = State::Finished;
        }
        m_done.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_done;
    State m_state = State::Waiting;
    Job m_job;
    std::vector<QByteArray> m_pieces;
};

} // namespace quorvix

#pragma once

#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvix {

// Runs the bands of one picture on worker threads and hands their results to
// the calling thread in band order. Workers run at most `window` bands ahead of
// the consumer, so the results in flight stay bounded whatever the picture's
// size. The consumer answers false to stop: the workers finish the band they
// are on and take no new one.
template <typename Result> class BandPipeline {
public:
    using Work = std::function<Result(int band)>;
    using Consume = std::function<bool(int band, Result &result)>;

    // Workers default to the machine's cores.
    static int defaultThreadCount() { return std::max(1, QThread::idealThreadCount()); }

    // True when every band was consumed.
    static bool run(int bandCount, int threadCount, int window, const Work &work, const Consume &consume) {
        if (bandCount <= 0)
            return true;
        threadCount = std::clamp(threadCount, 1, bandCount);
        window = std::max(window, threadCount);
        std::mutex mutex;
        std::condition_variable changed;
        std::map<int, Result> done;
        int nextBand = 0, consumed = 0;
        bool stop = false;

        auto worker = [&] {
            for (;;) {
                int band;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(
                        lock, [&] { return stop || nextBand >= bandCount || nextBand < consumed + window; });
                    if (stop || nextBand >= bandCount)
                        return;
                    band = nextBand++;
                }
                Result result = work(band);
                {
                    std::lock_guard lock(mutex);
                    done.emplace(band, std::move(result));
                }
                changed.notify_all();
            }
        };
        std::vector<std::thread> threads;
        threads.reserve(threadCount);
        for (int i = 0; i < threadCount; ++i)
            threads.emplace_back(worker);

        bool complete = true;
        while (consumed < bandCount) {
            Result result;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return done.count(consumed) > 0; });
                auto it = done.find(consumed);
                result = std::move(it->second);
                done.erase(it);
            }
            const bool goOn = consume(consumed, result);
            {
                std::lock_guard lock(mutex);
                ++consumed;
                if (!goOn)
                    stop = true;
            }
            changed.notify_all();
            if (!goOn) {
                complete = false;
                break;
            }
        }
        for (std::thread &thread : threads)
            thread.join();
        return complete;
    }
};

} // namespace quorvix

/*
 * Sets the size and idle expiry on a parentless pool that nothing here deletes.
 */
#include "platform/kept_threads.h"

namespace quorvix {

QThreadPool *makeKeptThreadPool(int maxThreads, int expiryMs) {
    auto *threads = new QThreadPool;
    threads->setMaxThreadCount(maxThreads);
    threads->setExpiryTimeout(expiryMs);
    return threads;
}

} // namespace quorvix

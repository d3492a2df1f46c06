#pragma once

#include <utility>

#include "clouds/http/cloud_http_client.h"
#include "clouds/kit/cloud_user_task.h"
#include "store/cloud/cloud_service.h"

namespace quorvix {

// An initialisation task that tells its `Delegate` (the service, or whoever
// hears it) once how it ended, and nothing after cancel(), which also stops
// its running request `m_call`. The steps guarded by `m_life` stay silent
// once the task was cancelled or has reported.
// A task that goes away is cancelled.
template <class Delegate> class CloudReportingInitializationTask : public CloudInitializationTask {
public:
    ~CloudReportingInitializationTask() override { cancel(); }
    void cancel() override {
        m_delegate = nullptr;
        m_call.cancel();
        m_call = CloudHttpCall();
        m_life.renew();
        CloudInitializationTask::cancel();
    }
    bool isCancelled() const { return m_delegate == nullptr; }

protected:
    explicit CloudReportingInitializationTask(Delegate *delegate) : m_delegate(delegate) {}
    void completed(bool success) {
        m_life.renew();
        if (Delegate *delegate = std::exchange(m_delegate, nullptr))
            delegate->initializationTaskCompleted(this, success);
    }

    Delegate *m_delegate;
    CloudHttpCall m_call;
    CloudTaskLife m_life;
};

} // namespace quorvix

#pragma once

#include <QJsonObject>

#include "clouds/gdrive/gdrive_error.h"
#include "clouds/kit/cloud_initialization_task.h"

namespace quorvix {

class GDrive;

// Runs once the service is signed in: learns the id of the account's root
// folder ("root"), which a known account needs only while online, and
// recognises a sign-in of another account than the one whose data is cached
// (another root id): then the service disconnects after moving the maps
// that were not uploaded yet into the local store, and warns. Reports once.
class GDriveInitializationTask : public CloudReportingInitializationTask<CloudInitializationTaskDelegate> {
public:
    // Seconds after which a success is reported (never from inside execute()).
    static constexpr double DelayedCompletionSeconds = 0.005;

    // Tells `delegate` how it ended (the service when none is given).
    explicit GDriveInitializationTask(GDrive *service, CloudInitializationTaskDelegate *delegate = nullptr);

    void execute() override;
    bool busy() const override { return m_call.isRunning(); }

    void checkGDriveRoot();
    void refreshRootMetadata();

private:
    void delayedCompleted();
    void terminate() { completed(false); }
    void rootAnswered(const QJsonObject &file, const GDriveError &error);

    GDrive *m_service;
};

} // namespace quorvix

#include "store/cloud/cloud_file_synchronizer.h"

namespace quorvix {

CloudFileSynchronizer::~CloudFileSynchronizer() {
    m_delegate = nullptr;
}

void CloudFileSynchronizer::synchronizeFileId(const QString &fileId, CloudSyncMode mode) {
    if (mode == CloudSyncMode::GetMostRecentVersion || int(mode) < 0 || int(mode) > 3) {
        reportCompletion(fileId, QVariant(), QStringLiteral("Illegal mode"));
        return;
    }
    synchronizeFileId(fileId, mode, QVariant());
}

void CloudFileSynchronizer::getMostRecentVersionForFileId(const QString &fileId, const QVariant &userInfo) {
    synchronizeFileId(fileId, CloudSyncMode::GetMostRecentVersion, userInfo);
}

void CloudFileSynchronizer::synchronizeFileId(const QString &fileId, CloudSyncMode mode,
                                              const QVariant &userInfo) {
    (void)fileId;
    (void)mode;
    (void)userInfo;
}

void CloudFileSynchronizer::reportCompletion(const QString &fileId, const QVariant &userInfo,
                                             const QString &error) {
    if (m_delegate)
        m_delegate->syncCompleted(this, fileId, userInfo, error);
}

} // namespace quorvix

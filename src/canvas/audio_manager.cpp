/*
 * Routes a voice memo link to the storage provider that can open it, or reports in one error
 * notification why none can. The link is split into scheme and path, and the scheme picks the way:
 * local audio is refused, the cloud scheme goes to the map's own provider, and another scheme is
 * looked up among the providers. Each failure ends the call after its report.
 */
#include "canvas/audio_manager.h"

#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "platform/string_table.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_storage.h"
#include "store/protocol_utils.h"

namespace quorvix {

AudioManager &AudioManager::instance() {
    static AudioManager manager;
    return manager;
}

void AudioManager::report(const QString &message) {
    FeedbackCenter::feedbackCenter().showEditorNotification(
        localizedString(QStringLiteral("audio_playback_error")), message, FeedbackStateError);
}

void AudioManager::voiceMemoLinkError(const QString &link) {
    report(link);
}

void AudioManager::playbackVoiceMemoLink(const QString &link, MindMapStorage *storage) {
    if (!storage || link.isEmpty())
        return;
    MindMapProvider *provider = storage->provider();
    QString scheme;
    QString path;
    if (!ProtocolUtils::convertLink(link, &scheme, &path)) {
        voiceMemoLinkError(link);
        return;
    }
    if (scheme.compare(QLatin1String("local-audio"), Qt::CaseInsensitive) == 0) {
        // A fixed text, not one of the string tables.
        report(QStringLiteral("Voice memo is not stored in cloud."));
        return;
    }
    if (scheme.compare(ProtocolUtils::CloudProtocol, Qt::CaseInsensitive) == 0) {
        // A storage may have no provider at all; that is reported in the same way as a local one.
        if (provider && !provider->isLocal())
            provider->openCloudLink(storage->expandCloudLink(path));
        else
            report(localizedString(QStringLiteral("cannot_open_cloud_voice_memo")));
        return;
    }
    const std::shared_ptr<MindMapProvider> owner = ProtocolUtils::providerForProtocol(scheme);
    if (!owner) {
        voiceMemoLinkError(link);
        return;
    }
    if (!owner->enabled()) {
        report(owner->cloudDisconnectedStateString());
        return;
    }
    // Providers get an absolute path here: "memos/a.m4a" becomes "/memos/a.m4a", while
    // "/memos/a.m4a" stays as it is.
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    owner->openCloudLink(path);
}

} // namespace quorvix

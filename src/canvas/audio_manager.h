#pragma once

#include <QString>

namespace quorvix {

class MindMapStorage;

// Opens the voice memo linked to a topic. Memos are not recorded or played
// here: the memo's file is opened by its provider, which hands it to the
// desktop's default application through the checked link opener. One shared
// instance; main thread only.
class AudioManager {
public:
    static AudioManager &instance();

    // Opens the memo of `link` ("scheme://path") for a map of `storage`, or
    // reports why it cannot; nothing without a storage or a link.
    void playbackVoiceMemoLink(const QString &link, MindMapStorage *storage);
    // Reports a link that cannot be played, with the link as the message.
    void voiceMemoLinkError(const QString &link);

private:
    AudioManager() = default;
    void report(const QString &message);
};

} // namespace quorvix

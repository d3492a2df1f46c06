#pragma once

#include <QString>
#include <QUrl>

#include <functional>

#include "platform/quorvix_error.h"

namespace quorvix {

// The one way the program opens what a map links to. Links come from map
// files, so none of them may start a local program:
// - web addresses (http, https with a host) and mail addresses (mailto) go to
//   the desktop, a mail address with only the fields of a message (no files
//   to attach);
// - links to maps and topics go to the handler the editor installs;
// - a local file is opened only after the user confirmed it through the hook
//   the user interface installs (without one, it is refused), and never when
//   it is a program, a script, a launcher or an installer;
// - every other scheme is refused with a message.
// Whatever is refused or fails comes back as an error the caller shows.
class LinkOpener {
public:
    enum class Outcome {
        Opened,   // handed to the desktop or the map handler
        Refused,  // not allowed; nothing was started
        Declined, // the user did not confirm
        Failed,   // allowed, but the desktop or the handler could not open it
    };
    struct Result {
        Outcome outcome = Outcome::Refused;
        QuorvixError error; // null when opened
        bool opened() const { return outcome == Outcome::Opened; }
    };

    // Hands an address that passed the checks to the desktop; answers whether it was opened.
    using Backend = std::function<bool(const QUrl &url)>;
    // Asks the user whether to open this local file (an absolute, resolved path).
    using FileConfirmation = std::function<bool(const QString &path)>;
    // Opens a map (by its id) at an element (a GUID, or empty for the whole map).
    using MapLinkHandler = std::function<bool(const QString &mapId, const QString &element)>;

    static LinkOpener &instance();

    Result openUrl(const QUrl &url);
    Result openLocalFile(const QString &path);
    Result openMapLink(const QString &mapId, const QString &element = QString());
    // A picture file of the program's own picture stores: handed to the desktop
    // without asking when its content is a picture and it runs nothing.
    Result openPictureFile(const QString &path);
    // Shows the folder that holds a local file in the file manager; nothing is opened or run.
    Result revealLocalFile(const QString &path);

    // Null restores the desktop's own opener.
    void setBackend(Backend backend) { m_backend = std::move(backend); }
    // Told, later, when the desktop took a link but then failed to open it (xdg-open's error);
    // the user interface shows it.
    using LateFailureReporter = std::function<void(const QuorvixError &error)>;
    void setLateFailureReporter(LateFailureReporter reporter) { m_lateFailure = std::move(reporter); }
    void reportLateFailure(const QUrl &url, const QString &reason);
    void setFileConfirmation(FileConfirmation confirmation) { m_confirmation = std::move(confirmation); }
    void setMapLinkHandler(MapLinkHandler handler) { m_mapHandler = std::move(handler); }
    bool hasFileConfirmation() const { return bool(m_confirmation); }

    // The address a web or mail link goes to the desktop as: a web address with a host as it is,
    // a mail address with only the fields of a message; invalid for every other link. Pages and
    // PDFs made from a map make only these addresses live.
    static QUrl addressForDesktop(const QUrl &url);
    // The live address a page or PDF made from a map gives a topic's link text: the text read as
    // an address as it stands (text without a scheme, a file beside the map, is never taken for a
    // web address), then as addressForDesktop makes it; invalid for every other link.
    static QUrl addressOfLinkText(const QString &text);

    // Whether a file would run something when opened: the executable bit, or a
    // type that is a program, script, launcher, shortcut or installer.
    static bool isExecutableFile(const QString &path);

private:
    Result refuse(int code, const char *key, const QString &argument = QString());
    Result hand(const QUrl &url);
    // Opened, or failed naming the link by `argument`: what handing a link on to its opener ends in.
    static Result handedOn(bool opened, const QString &argument);

    bool openWithDesktop(const QUrl &url);

    Backend m_backend;
    LateFailureReporter m_lateFailure;
    FileConfirmation m_confirmation;
    MapLinkHandler m_mapHandler;
};

} // namespace quorvix

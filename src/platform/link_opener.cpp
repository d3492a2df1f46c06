/*
 * Decides which addresses and files may leave the program and hands on those that pass. The
 * opening methods answer with a Result: refuse() builds and logs a rejection, while hand() sends
 * an accepted address to the installed backend or, without one, to the desktop. File addresses go
 * on from openUrl() to openLocalFile(), which tests for runnable files both before and after the
 * user is asked. The hooks are state of the opener read at the time of each call, so local files
 * and map links are refused until theirs are installed. A failure the desktop command reports
 * later goes to the late failure reporter, as the Result has been returned by then.
 */
#include "platform/link_opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>

#include "platform/desktop_command.h"

namespace quorvix {

namespace {

// Types that start something when the desktop opens them.
const QStringList &runnableMimeTypes() {
    static const QStringList types = {
        QStringLiteral("application/x-executable"),
        QStringLiteral("application/x-pie-executable"),
        QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-shellscript"),
        QStringLiteral("application/x-desktop"),
        QStringLiteral("application/x-ms-dos-executable"),
        QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/x-msi"),
        QStringLiteral("application/x-ms-shortcut"),
        QStringLiteral("application/x-java-archive"),
        QStringLiteral("application/java-archive"),
        QStringLiteral("application/x-java-jnlp-file"),
        QStringLiteral("application/vnd.appimage"),
        QStringLiteral("application/x-iso9660-appimage"),
        QStringLiteral("application/vnd.debian.binary-package"),
        QStringLiteral("application/x-rpm"),
        QStringLiteral("application/x-perl"),
        QStringLiteral("application/x-ruby"),
        QStringLiteral("text/x-python"),
        QStringLiteral("text/x-python3"),
        QStringLiteral("application/x-csh"),
        QStringLiteral("application/x-bat"),
        QStringLiteral("application/x-powershell"),
        QStringLiteral("text/tcl"),
        // Flatpak bundles, references and repositories install software.
        QStringLiteral("application/vnd.flatpak"),
        QStringLiteral("application/vnd.flatpak.ref"),
        QStringLiteral("application/vnd.flatpak.repo"),
    };
    return types;
}

// File name endings that run something on one desktop or another, whatever
// type the MIME database makes of them.
const QSet<QString> &runnableSuffixes() {
    // Entries are lower case and have no dot, because isExecutableFile() looks up the lower-cased
    // suffix.
    static const QSet<QString> suffixes = {
        QStringLiteral("exe"),         QStringLiteral("com"),        QStringLiteral("bat"),
        QStringLiteral("cmd"),         QStringLiteral("msi"),        QStringLiteral("scr"),
        QStringLiteral("pif"),         QStringLiteral("ps1"),        QStringLiteral("vbs"),
        QStringLiteral("js"),          QStringLiteral("jse"),        QStringLiteral("wsf"),
        QStringLiteral("lnk"),         QStringLiteral("jar"),        QStringLiteral("jnlp"),
        QStringLiteral("desktop"),     QStringLiteral("sh"),         QStringLiteral("bash"),
        QStringLiteral("zsh"),         QStringLiteral("csh"),        QStringLiteral("run"),
        QStringLiteral("bin"),         QStringLiteral("appimage"),   QStringLiteral("py"),
        QStringLiteral("pyw"),         QStringLiteral("pl"),         QStringLiteral("rb"),
        QStringLiteral("command"),     QStringLiteral("app"),        QStringLiteral("deb"),
        QStringLiteral("rpm"),         QStringLiteral("flatpakref"), QStringLiteral("snap"),
        QStringLiteral("flatpakrepo"), QStringLiteral("flatpak"),    QStringLiteral("xdgapp"),
        QStringLiteral("pyz"),         QStringLiteral("pyzw"),       QStringLiteral("tcl"),
        QStringLiteral("tk"),          QStringLiteral("vbe"),
    };
    return suffixes;
}

// A mail address keeps the addresses and the fields of a message (to, cc, bcc, subject, body)
// only: mail programs take other fields ("attach", "attachment" ...) as files to attach, which a
// link from a map must never choose. An address part that hides a "?" ends before it.
QUrl mailAddressToOpen(const QUrl &url) {
    static const QSet<QString> fields = {QStringLiteral("to"), QStringLiteral("cc"), QStringLiteral("bcc"),
                                         QStringLiteral("subject"), QStringLiteral("body")};
    QByteArray addresses = url.path(QUrl::FullyEncoded).toUtf8();
    // Cut while still encoded: "someone%3Fattach=x" has the hidden mark at 7 and becomes
    // "someone". Left in, a mail program that decodes the address could read the rest as fields.
    if (const qsizetype hidden = addresses.toLower().indexOf("%3f"); hidden >= 0)
        addresses.truncate(hidden);
    QByteArrayList kept;
    const QByteArray query = url.query(QUrl::FullyEncoded).toUtf8();
    // Keeps the allowed items in their order: "subject=Hi&attach=x&BODY=y" becomes
    // "subject=Hi&BODY=y". An empty query yields no allowed name, so no "?" is added below.
    for (const QByteArray &item : query.split('&')) {
        const qsizetype equals = item.indexOf('=');
        const QByteArray name = equals < 0 ? item : item.left(equals);
        // The name is decoded and lower-cased for the comparison only, so "%61ttach" is recognised
        // as "attach" and dropped. The item itself is kept encoded, or an escaped "&" in a value
        // would split into a new field.
        if (fields.contains(QUrl::fromPercentEncoding(name).toLower()))
            kept.append(item);
    }
    QByteArray rebuilt = "mailto:" + addresses;
    if (!kept.isEmpty())
        rebuilt += '?' + kept.join('&');
    // The parts are still percent-encoded, hence fromEncoded. Strict parsing gives an invalid
    // address for malformed input instead of repairing it, and openUrl() refuses on that.
    return QUrl::fromEncoded(rebuilt, QUrl::StrictMode);
}

} // namespace

// Through xdg-open where the desktop has it, so that its failure is known; else through Qt.
bool LinkOpener::openWithDesktop(const QUrl &url) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty())
        return QDesktopServices::openUrl(url);
    // The callback can run after this method has returned, so it holds its own copy of the address
    // and reaches the opener through instance(). The reporter that hears of the failure is
    // therefore the one set on the shared opener.
    return startDesktopCommand(program, {url.toString(QUrl::FullyEncoded)},
                               [url](const QString &reason) { instance().reportLateFailure(url, reason); });
}

// Without an installed reporter the failure appears only in the log.
void LinkOpener::reportLateFailure(const QUrl &url, const QString &reason) {
    QuorvixError error = localizedError(LinkOpenFailedError, "link_open_failed", url.toDisplayString());
    error.failureReason = reason;
    qWarning("Link not opened: %s", qPrintable(reason));
    if (m_lateFailure)
        m_lateFailure(error);
}

LinkOpener &LinkOpener::instance() {
    static LinkOpener opener;
    return opener;
}

// The code and key choose the error, and the argument names the link or file in its message.
// Callers return this result directly, before anything has been handed on.
LinkOpener::Result LinkOpener::refuse(int code, const char *key, const QString &argument) {
    Result result;
    result.outcome = Outcome::Refused;
    result.error = localizedError(code, key, argument);
    qWarning("Link not opened: %s", qPrintable(result.error.description));
    return result;
}

// On success the error keeps its default value, which callers take as no error.
LinkOpener::Result LinkOpener::handedOn(bool opened, const QString &argument) {
    Result result;
    if (opened) {
        result.outcome = Outcome::Opened;
        return result;
    }
    result.outcome = Outcome::Failed;
    result.error = localizedError(LinkOpenFailedError, "link_open_failed", argument);
    return result;
}

// An installed backend replaces the desktop entirely, including the late failure reports. The
// address is passed on unchecked, so callers must have finished their checks first.
LinkOpener::Result LinkOpener::hand(const QUrl &url) {
    return handedOn(m_backend ? m_backend(url) : openWithDesktop(url), url.toDisplayString());
}

// Works as a list of permitted schemes: whatever matches no branch falls through to the refusal at
// the end, so a new scheme stays closed until it gets a branch of its own.
LinkOpener::Result LinkOpener::openUrl(const QUrl &url) {
    if (!url.isValid() || url.isEmpty())
        return refuse(LinkInvalidError, "link_invalid", url.toDisplayString());
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        // A web address can parse as valid and still name no host, for example when only a path
        // follows the scheme.
        if (url.host().isEmpty())
            return refuse(LinkInvalidError, "link_invalid", url.toDisplayString());
        return hand(url);
    }
    if (scheme == QLatin1String("mailto")) {
        // From here on only the rebuilt address is used; handing on the original would bring back
        // the fields that were dropped. The error still shows the link as it was written.
        const QUrl mail = mailAddressToOpen(url);
        if (!mail.isValid())
            return refuse(LinkInvalidError, "link_invalid", url.toDisplayString());
        return hand(mail);
    }
    if (scheme == QLatin1String("file")) {
        // A file on another machine would be fetched and run by the desktop's own rules.
        if (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))
            return refuse(LinkSchemeRefusedError, "link_scheme_refused", url.toDisplayString());
        return openLocalFile(url.toLocalFile());
    }
    // The message names just the scheme, such as "ftp:", or the whole text when the link has none.
    return refuse(LinkSchemeRefusedError, "link_scheme_refused",
                  scheme.isEmpty() ? url.toDisplayString() : scheme + QLatin1Char(':'));
}

// Relative paths are refused because they would resolve against the process's working directory.
// The error messages name the path as given, while the checks, the question and the opening use
// the resolved target.
LinkOpener::Result LinkOpener::openLocalFile(const QString &path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isAbsolute() || !info.exists())
        return refuse(LinkFileMissingError, "link_file_missing", path);
    // Decide on what the link finally points at, not on the name of a link to it.
    const QString target = info.canonicalFilePath();
    // The canonical path is empty when the file does not exist, which can still happen if it
    // disappeared after the check above.
    if (target.isEmpty())
        return refuse(LinkFileMissingError, "link_file_missing", path);
    // Tested before asking, so the user is never offered a file that would be refused anyway.
    if (isExecutableFile(target))
        return refuse(LinkExecutableRefusedError, "link_executable_refused", path);
    if (!m_confirmation)
        return refuse(LinkNotConfirmedError, "link_file_needs_confirmation", path);
    // Declining has an outcome of its own and is not logged, so callers can tell the user's choice
    // from a refusal, although both use the same error code as a missing hook.
    if (!m_confirmation(target)) {
        Result result;
        result.outcome = Outcome::Declined;
        result.error = localizedError(LinkNotConfirmedError, "link_file_declined", path);
        return result;
    }
    // The file may have been swapped while the user was asked.
    if (isExecutableFile(target))
        return refuse(LinkExecutableRefusedError, "link_executable_refused", path);
    return hand(QUrl::fromLocalFile(target));
}

// Skips the confirmation, so the checks here are all that stands between the path and the desktop.
// Folders are turned away by isFile().
LinkOpener::Result LinkOpener::openPictureFile(const QString &path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isAbsolute() || !info.isFile())
        return refuse(LinkFileMissingError, "link_file_missing", path);
    const QString target = info.canonicalFilePath();
    static const QMimeDatabase database;
    // Matching by content ignores the file name: a plain text file named "photo.png" is seen as
    // text and refused below.
    const QMimeType type = database.mimeTypeForFile(target, QMimeDatabase::MatchContent);
    if (target.isEmpty() || isExecutableFile(target))
        return refuse(LinkExecutableRefusedError, "link_executable_refused", path);
    if (!type.name().startsWith(QLatin1String("image/")))
        return refuse(LinkInvalidError, "link_invalid", path);
    return hand(QUrl::fromLocalFile(target));
}

// Needs no confirmation, since only a folder is handed on. A path that is itself a folder is shown
// directly, not its parent.
LinkOpener::Result LinkOpener::revealLocalFile(const QString &path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isAbsolute() || !info.exists())
        return refuse(LinkFileMissingError, "link_file_missing", path);
    // The folder itself, never the file: a folder runs nothing when the desktop opens it.
    const QString folder = info.isDir() ? info.canonicalFilePath() : info.canonicalPath();
    if (folder.isEmpty())
        return refuse(LinkFileMissingError, "link_file_missing", path);
    return hand(QUrl::fromLocalFile(folder));
}

// An empty element is passed through and means the whole map. A missing handler counts as a
// refusal, while a handler that answers false gives a failure.
LinkOpener::Result LinkOpener::openMapLink(const QString &mapId, const QString &element) {
    if (mapId.isEmpty())
        return refuse(LinkInvalidError, "link_invalid", mapId);
    if (!m_mapHandler)
        return refuse(LinkNoMapHandlerError, "link_no_map_handler", mapId);
    return handedOn(m_mapHandler(mapId, element), mapId);
}

// Repeats the web and mail rules of openUrl() without opening anything; keep the two in step, or
// exported pages would carry links the program itself refuses. An invalid address is given an
// empty scheme and so ends in the invalid result.
QUrl LinkOpener::addressForDesktop(const QUrl &url) {
    const QString scheme = url.isValid() ? url.scheme().toLower() : QString();
    if (scheme == QLatin1String("mailto"))
        return mailAddressToOpen(url);
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        return url;
    return QUrl();
}

QUrl LinkOpener::addressOfLinkText(const QString &text) {
    // Strict parsing leaves the text unrepaired. "notes.html" has no scheme, so it comes back
    // invalid rather than as a web address.
    const QUrl url = addressForDesktop(QUrl(text.trimmed(), QUrl::StrictMode));
    // A mail link with fields but no address in its path, such as "mailto:?subject=Hi", is not
    // made live, although addressForDesktop() alone would let it through.
    if (url.scheme() == u"mailto" && url.path().isEmpty())
        return QUrl();
    return url;
}

bool LinkOpener::isExecutableFile(const QString &path) {
    const QFileInfo info(path);
    // Must come before the permission test: folders usually carry the execute bit, which for them
    // means permission to enter.
    if (info.isDir())
        return false;
    if (info.isExecutable())
        return true;
    // Only the last ending counts, in any case: "SETUP.EXE" gives "exe" and "notes.txt.sh" gives
    // "sh".
    if (runnableSuffixes().contains(info.suffix().toLower()))
        return true;
    static const QMimeDatabase database;
    // Both lookups are needed. The default one relies mainly on the name, so a shell script called
    // "notes.txt" passes as text there, while the content lookup can recognise it by its first
    // line.
    const QList<QMimeType> candidates = {database.mimeTypeForFile(info, QMimeDatabase::MatchDefault),
                                         database.mimeTypeForFile(info, QMimeDatabase::MatchContent)};
    for (const QMimeType &type : candidates) {
        // Every Flatpak type, also ones newer than this list.
        if (type.name().startsWith(QLatin1String("application/vnd.flatpak")))
            return true;
        for (const QString &runnable : runnableMimeTypes())
            if (type.inherits(runnable))
                return true;
    }
    return false;
}

} // namespace quorvix

#pragma once

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

#include "platform/quorvix_error.h"

namespace quorvix {

class MindMap;
class MindMapExportOptions;

// One way of sharing files: a new e-mail with the files attached (through the
// desktop's xdg-email, when it is installed), or saving them into a folder the
// user picks, which is then shown in the file manager.
struct SharingService {
    QString identifier; // "email" or "folder"
    QString title;
    // "Title [identifier]": the identifier in brackets names the service.
    QString description;
    QIcon icon;
};

// Shares a map's exports: writes each export as a file named after the map in
// a private folder of its own, then hands the files to the chosen service.
class ShareService {
public:
    static constexpr const char *EmailService = "email";
    static constexpr const char *FolderService = "folder";
    // The address of the free viewer that the text beside a shared map names.
    static constexpr const char *ViewerAddressKey = "MailExport.ViewerDownloadAddress";

    static ShareService &instance();

    // The services that can share files here, e-mail first when it exists.
    QList<SharingService> availableServices() const;
    // The text between the first "[" and the next "]" of the description; the title without one.
    static QString sharingServiceIdentifier(const SharingService &service);

    // A file name for an attachment: the map's title made safe for a file name, and the extension.
    static QString attachmentFileName(const QString &title, const QString &extension);
    // A new folder of one share's attachments (private to the user), in which every attachment
    // keeps the map's own name. A mail program reads the attachments while the mail is written,
    // for as long as that takes, across restarts of the application: the folder stays a day, and
    // the folders of shares a day old go when it is made. Null with *error on failure.
    QString newShareFolder(QuorvixError *error = nullptr);
    // Writes the files (extension and data in order) into a new share folder;
    // answers their paths, empty on failure.
    QStringList writeAttachments(const QString &title, const QList<QPair<QString, QByteArray>> &files,
                                 QuorvixError *error = nullptr);
    // The arguments of xdg-email composing a mail with these attachments.
    static QStringList emailArguments(const QString &subject, const QString &body, const QStringList &files);

    // Hands the files to the service: e-mail starts xdg-email (an argument list,
    // no shell); the folder service copies them into the folder the user picks.
    bool perform(const QString &serviceIdentifier, const QString &subject, const QString &body,
                 const QStringList &files, QuorvixError *error = nullptr);

    // The whole share of a map: the exports of the chosen formats (the native
    // one from the container data the caller read from its storage), each a
    // file named after the map in a new share folder, the subject
    // "Quorvix Mind Map - title", and the viewer text (with the viewer's
    // address when there is a secure one) when asked for. One failed format
    // and nothing is shared: the error says "export_failed_error" (code
    // ExportNoDataError); a failure to hand the files over has its own.
    bool shareMindMap(MindMap *map, const QByteArray &containerData, quint32 formats, bool includeViewerLink,
                      const MindMapExportOptions &options, const QString &serviceIdentifier,
                      QuorvixError *error = nullptr);

    // The viewer's download address a shared map names: https only, else none.
    // The default reads the setting ViewerAddressKey; the application hands in
    // its own look-up.
    using ViewerAddressLookup = std::function<QUrl()>;
    static void setViewerAddressLookup(ViewerAddressLookup lookup);
    static QUrl viewerAddress();

    // Where the folder service puts the files (empty: the user cancelled); the
    // default asks with a folder dialog.
    using FolderChooser = std::function<QString()>;
    void setFolderChooser(FolderChooser chooser) { m_folderChooser = std::move(chooser); }
    // Shows a folder in the file manager; the default hands it to the desktop.
    using FolderRevealer = std::function<bool(const QString &folder)>;
    void setFolderRevealer(FolderRevealer revealer) { m_folderRevealer = std::move(revealer); }
    // The folder that holds the attachments, made on first use (private to the user).
    QString attachmentsRoot() const;

private:
    ShareService() = default;
    bool saveToFolder(const QStringList &files, QuorvixError *error);
    static ViewerAddressLookup &viewerLookup();

    FolderChooser m_folderChooser;
    FolderRevealer m_folderRevealer;
};

} // namespace quorvix

#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

#include "platform/quorvix_error.h"

namespace quorvix {

class TerminationProcess;

// "“name” could not be imported." with the reason (a converter's or reader's error).
QuorvixError importFailedError(const QString &path, const QuorvixError &reason);

// The places where the application shell meets the parts of the program
// that are built on their own: the data root, the local store with its local
// provider, the getting-started map, the Files provider, importers, templates,
// the cloud services and the clean-up of unused pictures. The document
// controller calls these at start-up, when files are handed over and at quit;
// every answer here is the neutral one of a program without that part, and
// the application's own services (and the tests' doubles) replace them.
class ShellServices {
public:
    virtual ~ShellServices() = default;

    // ---- the data root ----
    // The data root; null when there is none (nothing is kept between runs).
    virtual QString dataRootDirectory() const;
    // "AppSupport" below the data root, where "navigation-history.bin" lives.
    virtual QString appSupportDirectory() const;
    // "Recovered Maps" below the data root: copies of maps that could not be saved.
    virtual QString recoveryDirectory() const;
    // The local store's folder (a map file directly in it is a store map), or null.
    virtual QString localStoreDirectory() const { return QString(); }

    // ---- start-up, in the controller's order ----
    // Points the local image, custom icon and clipboard image stores at their
    // folders, loads the custom style sheets and builds the icon sets.
    virtual void prepareSharedStores();
    // What the first frame of the main window does not need, done right after
    // it: the default custom icons of a new store.
    virtual void completeSharedStores();
    // Opens the local store, which registers the local provider.
    virtual void openLocalStore() {}
    // Creates the Files provider's document services, the cloud services and
    // the iCloud placeholder; each registers its providers.
    virtual void initializeClouds() {}
    // Installs or upgrades the built-in templates (after the first frame).
    virtual void initializeTemplates() {}
    // Starts the cloud services' sessions (once per run, after the first
    // frame): every service of the cloud registry (none until a cloud service is made).
    virtual void initiateCloudSessions();

    // ---- the local store ----
    virtual int localStoreMapCount() const { return 0; }
    virtual bool localStoreKnowsGuid(const QString &guid) const {
        (void)guid;
        return false;
    }
    // Imports the getting-started map into the store's root folder, translated
    // and with its main central theme selected; answers its GUID or null.
    virtual QString importGettingStartedMindMap() { return QString(); }

    // ---- files handed over ----
    // Records a map file with the Files provider and answers its storage id;
    // null (with the error) when it cannot.
    virtual QString openFileWithFilesProvider(const QString &path, QuorvixError *error);
    // The Files provider's recent map files, newest first (absolute paths).
    virtual QStringList recentFiles() const { return {}; }
    // Drops a file from that list.
    virtual void forgetRecentFile(const QString &path) { (void)path; }
    // Converts another kind of file into a new map of the local store and
    // answers its GUID; null (with the error) when it cannot.
    virtual QString importDocument(const QString &path, QuorvixError *error);

    // ---- FreeMind and OPML files, read straight into an editor ----
    // Such a file becomes a new map of the local store by being read once, into
    // the editor's own map; the store's file is written from that map after the
    // window has shown it.
    struct OutlineFile {
        QString path;
        QByteArray data;
        int format = 0; // MindMapFormatFreeMind or MindMapFormatOpml
    };
    // True, with the file's bytes and format, when the file is such an outline
    // and there is a local store to take it; false for any other file (and one
    // that cannot be read), which importDocument() takes.
    virtual bool readOutlineFile(const QString &path, OutlineFile *outline) const {
        (void)path;
        (void)outline;
        return false;
    }
    // A new map of the local store without a file yet, for an outline read into
    // an editor: its GUID, or null.
    virtual QString addMapForOutline() { return QString(); }
    // Takes that map away again when the outline could not be read.
    virtual void removeMapForOutline(const QString &guid) { (void)guid; }

    // ---- URL events ----
    // The sign-in redirect addresses the application accepts; every other URL is ignored.
    virtual QList<QUrl> registeredRedirectUrls() const { return {}; }
    // Hands an accepted redirect to the sign-in waiting for it.
    virtual void handleAuthorizationUrl(const QUrl &url) { (void)url; }
    // The computer woke up: the network state is read again.
    virtual void systemDidWake() {}

    // ---- quitting ----
    // The clean-up of local pictures that no map uses, run every tenth quit.
    virtual std::shared_ptr<TerminationProcess> createCleanupLocalImagesProcess() { return nullptr; }
    // Each cloud service's final upload, in registration order; processes that
    // are already completed may be answered and are dropped.
    virtual QList<std::shared_ptr<TerminationProcess>> startCloudTerminationProcesses();
    // Ends every cloud session; what a cloud still has queued is kept for the next run.
    virtual void terminateCloudSessions();
    // Writes the local store's folder index now when its folders changed since it was last
    // written; false, with the system's reason, when it could not be written.
    virtual bool keepLocalStoreFolders(QuorvixError *error) {
        (void)error;
        return true;
    }
    // Writes the local store's folder index and index cache and lets it go.
    virtual void releaseLocalStore() {}
};

} // namespace quorvix

#pragma once

#include <QPointer>
#include <QStringList>

#include <functional>

#include "window/kit/action_router.h"

class QDialog;
class QMessageBox;
class QWidget;

namespace quorvix {

class QvrDocumentController;
class WebDAVCloud;

// The document controller's link of the command chain, the last one: help
// pages, the about box, feedback by mail, the preferences window (through a
// hook the preferences window connects), importing a file into the local
// store, the store archives, publishing the store as folders of files,
// working offline, saving all maps and quitting. During the quit sequence
// every command is disabled.
class ApplicationCommands : public ActionResponder {
public:
    static const QString VideoChannelKey; // "Help.VideoChannelURL": the maker's video page
    static const QString SupportMailKey;  // "Help.SupportMailAddress"

    // Opens the preferences window at a pane ("Maintenance", "GlobalFonts"), or at its last one for "".
    using PreferencesHook = std::function<void(const QString &paneIdentifier)>;
    // Runs a panel or an alert modally and answers its result; tests drive them through it.
    using PanelRunner = std::function<int(QDialog *panel)>;

    explicit ApplicationCommands(QvrDocumentController *controller);
    static ApplicationCommands &shared();

    bool respondsToAction(const QString &action) const override;
    bool validateUserInterfaceItem(UIValidator &item) override;
    void performAction(const QString &action, qint64 tag, QAction *sender) override;

    void setPreferencesHook(PreferencesHook hook) { m_preferences = std::move(hook); }
    bool hasPreferencesHook() const { return bool(m_preferences); }
    void setPanelRunner(PanelRunner runner) { m_runner = std::move(runner); }
    void setController(QvrDocumentController *controller) { m_controller = controller; }

    // ---- commands ----
    void showPreferencesAtIdentifier(const QString &identifier);
    void orderFrontStandardAboutPanel();
    void sendFeedback();
    void gotoYouTubeChannel();
    void importLocalMindMap();
    // The panel's choice: exactly one file is imported and opened; any other count does nothing.
    bool importLocalMindMapFiles(const QStringList &files);
    // The Open… panel for one map file, starting in `directory`; the files of
    // the local store's own folder are not offered. Answers the path or null.
    QString chooseMapFileToOpen(QWidget *parent, const QString &directory);
    void exportMindMapStore();
    bool exportMindMapStoreTo(const QString &path);
    void importMindMapStore();
    bool importMindMapStoreFrom(const QStringList &files);
    void publishMindMapStore();
    // Writes every map of the local store as a file into a folder made in `directory`; false, the
    // failure shown, when it did not (nothing is written while an open map's edits cannot be saved).
    bool publishMindMapStoreTo(const QString &directory);
    void toggleUserOffline();
    // Signs in to Dropbox in the browser, or out after a question.
    void toggleDropboxConnection();
    // Shows the connect dialog of a WebDAV service, or disconnects it after a question.
    void toggleWebDAVConnection(WebDAVCloud *service);
    // Signs in to OneDrive in the browser, or out after a question.
    void toggleOneDriveConnection();
    // Signs in to Google Drive in the browser, or out after a question.
    void toggleGoogleDriveConnection();

    static QString feedbackAppEditionName();
    // The mail link of the feedback command.
    static QUrl feedbackMailUrl();
    static QString aboutText();
    // The open panel's name filters for a file import.
    static QStringList importFileExtensions();

    // Alerts: OK on Return, Cancel on Escape, text shown as plain text.
    static void addOKButton(QMessageBox &box);
    static void addCancelButton(QMessageBox &box);

private:
    int runPanel(QDialog *panel);
    void alert(bool critical, const QString &message, const QString &informative);

    QPointer<QvrDocumentController> m_controller;
    PreferencesHook m_preferences;
    PanelRunner m_runner;
};

} // namespace quorvix

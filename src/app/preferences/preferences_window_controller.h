#pragma once

#include <QList>
#include <QMainWindow>
#include <QString>

class QActionGroup;
class QStackedWidget;

namespace quorvix {

class PreferencesPane;

// The preferences window: a toolbar with one button per pane over the shown
// pane. Made on first use with the panes General, Snap, Global fonts, Image
// settings and Maintenance, and kept for the rest of the run. It opens at a
// pane by identifier, or at the pane shown last; switching panes and closing
// the window tell the panes (paneWillAppear / paneDidDisappear), and closing
// ends editing in the shown pane first.
class PreferencesWindowController : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int MinimumWidth = 515;

    // The window of the run, made on first use.
    static PreferencesWindowController *instance();
    // Whether the window has been made (tests).
    static bool exists();

    // Shows the window at the pane (empty or unknown: the pane shown last).
    void showPane(const QString &paneIdentifier);
    // Switches the shown pane without showing the window.
    void selectPane(const QString &paneIdentifier);
    QString currentPaneIdentifier() const;
    PreferencesPane *pane(const QString &paneIdentifier) const;
    const QList<PreferencesPane *> &panes() const { return m_panes; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    PreferencesWindowController();
    void addPane(PreferencesPane *pane);

    QList<PreferencesPane *> m_panes;
    QStackedWidget *m_stack = nullptr;
    QActionGroup *m_actions = nullptr;
    PreferencesPane *m_current = nullptr;
};

// Opens the preferences window at a pane ("GlobalFonts" for the change-fonts
// command, "Maintenance" for the store import); an empty identifier shows the
// pane shown last. What the menus call.
void showPreferences(const QString &paneIdentifier = QString());

} // namespace quorvix

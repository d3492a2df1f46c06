#pragma once

#include <QFileDialog>
#include <QPointer>

class QAbstractButton;

namespace quorvix {

class MindMapStorage;

// A save panel with an options view below its file list (always Qt's own
// dialog, whose layout takes the view). While the options say the file cannot
// be made, saving is refused: the Save button stays disabled and Return in the
// name field does nothing. It opens in startFolder(), and a file chosen in it
// makes its folder the one the next export panel opens in.
class ExportSavePanel : public QFileDialog {
    Q_OBJECT
public:
    explicit ExportSavePanel(QWidget *parent = nullptr, const QString &caption = QString());

    // The folder an export panel opens in: the folder the last export went to
    // while it still exists, else `mapFolder` when it exists, else the user's
    // Documents folder (the home folder without one).
    static QString startFolder(const QString &mapFolder = QString());
    // Remembers the folder an export went to, for the next export panel.
    static void rememberExportFolder(const QString &folder);
    // Opens the panel in startFolder() with the folder of the map's file as the
    // second choice, when the map is a file on disk.
    void startNearMap(const MindMapStorage *storage);

    // Places the view (taking it over) below the panel's controls.
    void setAccessoryView(QWidget *view);
    QWidget *accessoryView() const { return m_accessory; }

    void setAcceptAllowed(bool allowed);
    bool isAcceptAllowed() const { return m_acceptAllowed; }
    // The Save button of the panel.
    QAbstractButton *saveButton() const;
    // The text of the name field.
    QString fileNameText() const;
    void setFileNameText(const QString &name);

    void accept() override;
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_accessory;
    bool m_acceptAllowed = true;
    bool m_holdingButton = false;
};

} // namespace quorvix

#pragma once

#include <QFileDialog>
#include <QPointer>

class QAbstractButton;

namespace quorvix {

// A save panel with an options view below its file list (always Qt's own
// dialog, whose layout takes the view). While the options say the file cannot
// be made, saving is refused: the Save button stays disabled and Return in the
// name field does nothing.
class ExportSavePanel : public QFileDialog {
    Q_OBJECT
public:
    explicit ExportSavePanel(QWidget *parent = nullptr, const QString &caption = QString());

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_accessory;
    bool m_acceptAllowed = true;
    bool m_holdingButton = false;
};

} // namespace quorvix

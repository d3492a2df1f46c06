#pragma once

#include <QDialog>

class QListWidget;
class QListWidgetItem;

namespace quorvix {

class QvToolbar;

// The toolbar's customisation: the items it shows, in order, beside the items
// it allows. Items are added, removed and dragged into place; "Default set"
// brings back the default items. OK gives the toolbar the new list (which it
// saves under its identifier).
class ToolbarCustomizationDialog : public QDialog {
    Q_OBJECT
public:
    ToolbarCustomizationDialog(QvToolbar *toolbar, QWidget *parent = nullptr);

    QListWidget *currentItems() const { return m_current; }
    QListWidget *allowedItems() const { return m_allowed; }
    QStringList chosenIdentifiers() const;
    void addSelected();
    void removeSelected();
    void restoreDefaults();

    void accept() override;

private:
    QListWidgetItem *makeRow(const QString &identifier) const;
    void fillCurrent(const QStringList &identifiers);

    QvToolbar *m_toolbar;
    QListWidget *m_current;
    QListWidget *m_allowed;
};

} // namespace quorvix

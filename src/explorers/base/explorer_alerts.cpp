#include "explorers/base/explorer_alerts.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace quorvix {

bool confirmDestructiveStep(QWidget *near, const QString &objectName, const QString &text,
                            const QString &informative, const QString &goTitle) {
    QMessageBox alert(near ? near->window() : nullptr);
    alert.setObjectName(objectName);
    alert.setIcon(QMessageBox::Warning);
    alert.setTextFormat(Qt::PlainText);
    alert.setText(text);
    alert.setInformativeText(informative);
    for (QLabel *label : alert.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    QPushButton *go = alert.addButton(goTitle, QMessageBox::DestructiveRole);
    QPushButton *cancel = alert.addButton(QMessageBox::Cancel);
    alert.setDefaultButton(go);
    alert.setEscapeButton(cancel);
    alert.exec();
    return alert.clickedButton() == go;
}

} // namespace quorvix

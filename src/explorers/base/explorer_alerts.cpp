/*
 * Puts explorer questions and failures in front of the user. The question runs a modal message box
 * and returns only once it is answered; the failure goes to the feedback centre as an editor
 * notification.
 */
#include "explorers/base/explorer_alerts.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "explorers/base/explorer_texts.h"
#include "model/feedback_center.h"
#include "platform/quorvix_error.h"

namespace quorvix {

bool confirmDestructiveStep(QWidget *near, const QString &objectName, const QString &text,
                            const QString &informative, const QString &goTitle) {
    QMessageBox alert(near ? near->window() : nullptr);
    alert.setObjectName(objectName);
    alert.setIcon(QMessageBox::Warning);
    alert.setTextFormat(Qt::PlainText);
    alert.setText(text);
    alert.setInformativeText(informative);
    // The box's own text format reaches its main label only, so the informative label would still
    // guess at rich text and could render markup in a map title. The loop must come after
    // setInformativeText(), which creates that label.
    for (QLabel *label : alert.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    QPushButton *go = alert.addButton(goTitle, QMessageBox::DestructiveRole);
    QPushButton *cancel = alert.addButton(QMessageBox::Cancel);
    alert.setDefaultButton(go);
    alert.setEscapeButton(cancel);
    alert.exec();
    // Only the go button yields true; Escape is tied to Cancel and so gives false.
    return alert.clickedButton() == go;
}

void showExplorerFailure(const QString &what, const QuorvixError &error) {
    QString message = what;
    for (const QString &detail : {error.description, error.failureReason})
        if (!detail.isEmpty() && detail != message)
            message += QLatin1Char('\n') + detail;
    FeedbackCenter::feedbackCenter().showEditorNotification(explorerText("error_caption"), message,
                                                            FeedbackStateError);
}

} // namespace quorvix

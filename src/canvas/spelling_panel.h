#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quorvix {

// The spelling panel: a non-modal window with the misspelled word, a
// replacement with suggestions, and the Change, Ignore and Find Next buttons.
class SpellingPanel : public QDialog {
    Q_OBJECT
public:
    explicit SpellingPanel(QWidget *parent = nullptr);

    // Shows a misspelled word with its suggestions; an empty word clears the panel.
    void updateSpellingPanelWithMisspelledWord(const QString &word, const QStringList &suggestions);
    QString misspelledWord() const { return m_word; }
    // The replacement the Change button uses: the selected suggestion or the typed text.
    QString replacement() const;
    QLineEdit *replacementField() const { return m_replacement; }
    QListWidget *suggestionList() const { return m_suggestions; }
    QPushButton *changeButton() const { return m_change; }
    QPushButton *ignoreButton() const { return m_ignore; }
    QPushButton *findNextButton() const { return m_findNext; }

    // Moves the panel beside `target` (global coordinates): right of it, else
    // left, below or above, wholly on the screen that shows the target.
    void placeBeside(const QRect &target);
    // Where a panel of `size` goes beside `target` within `area`: the first side
    // where it fits without covering the target, else kept inside the area.
    static QRect placedBeside(const QRect &target, const QSize &size, const QRect &area);

signals:
    void changeRequested(const QString &replacement);
    void ignoreRequested(const QString &word);
    void findNextRequested();
    // The user closed the panel.
    void panelClosed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    QString m_word;
    QLabel *m_wordLabel;
    QLineEdit *m_replacement;
    QListWidget *m_suggestions;
    QPushButton *m_change;
    QPushButton *m_ignore;
    QPushButton *m_findNext;
};

} // namespace quorvix

#include "canvas/spelling_panel.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/string_table.h"

namespace quorvix {

SpellingPanel::SpellingPanel(QWidget *parent)
    : QDialog(parent, Qt::Tool), m_wordLabel(new QLabel(this)), m_replacement(new QLineEdit(this)),
      m_suggestions(new QListWidget(this)),
      m_change(new QPushButton(localizedString(QStringLiteral("spelling_panel_change")), this)),
      m_ignore(new QPushButton(localizedString(QStringLiteral("spelling_panel_ignore")), this)),
      m_findNext(new QPushButton(localizedString(QStringLiteral("spelling_panel_find_next")), this)) {
    setObjectName(QStringLiteral("spellingPanel"));
    setWindowTitle(localizedString(QStringLiteral("spelling_panel_title")));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    m_wordLabel->setObjectName(QStringLiteral("misspelledWord"));
    layout->addWidget(m_wordLabel);
    layout->addWidget(m_replacement);
    layout->addWidget(m_suggestions);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_change);
    buttons->addWidget(m_ignore);
    buttons->addWidget(m_findNext);
    layout->addLayout(buttons);
    connect(m_suggestions, &QListWidget::currentTextChanged, m_replacement, &QLineEdit::setText);
    connect(m_change, &QPushButton::clicked, this, [this] { emit changeRequested(replacement()); });
    connect(m_ignore, &QPushButton::clicked, this, [this] { emit ignoreRequested(m_word); });
    connect(m_findNext, &QPushButton::clicked, this, &SpellingPanel::findNextRequested);
}

void SpellingPanel::updateSpellingPanelWithMisspelledWord(const QString &word,
                                                          const QStringList &suggestions) {
    m_word = word;
    m_wordLabel->setText(word);
    m_suggestions->clear();
    m_suggestions->addItems(suggestions);
    m_replacement->setText(suggestions.value(0, word));
    if (!suggestions.isEmpty())
        m_suggestions->setCurrentRow(0);
    m_change->setEnabled(!word.isEmpty());
    m_ignore->setEnabled(!word.isEmpty());
}

QString SpellingPanel::replacement() const {
    return m_replacement->text();
}

void SpellingPanel::closeEvent(QCloseEvent *event) {
    QDialog::closeEvent(event);
    if (event->isAccepted())
        emit panelClosed();
}

void SpellingPanel::reject() {
    hide();
    emit panelClosed();
}

} // namespace quorvix

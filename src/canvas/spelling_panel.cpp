/*
 * Shows one misspelled word with possible replacements and reports the user's choice by signals;
 * it neither edits text nor checks spelling, so each new word has to come in through
 * updateSpellingPanelWithMisspelledWord. The replacement field alone decides what Change sends,
 * and picking a suggestion just writes into it. Placement is split into a pure geometry function
 * and a wrapper that finds the screen and the panel's size.
 */
#include "canvas/spelling_panel.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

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
    // Has to follow the clearing of the list, which can push an empty text into this field through
    // the currentTextChanged connection. Without suggestions the word itself is offered for
    // editing.
    m_replacement->setText(suggestions.value(0, word));
    if (!suggestions.isEmpty())
        m_suggestions->setCurrentRow(0);
    m_change->setEnabled(!word.isEmpty());
    m_ignore->setEnabled(!word.isEmpty());
}

QRect SpellingPanel::placedBeside(const QRect &target, const QSize &size, const QRect &area) {
    constexpr int Gap = 12;
    // QRect::right() and bottom() name the last pixel inside, hence the + 1: a target at x = 100,
    // 50 wide, ends at 149, and the panel starts at 162 with 12 free pixels between.
    const QRect candidates[] = {
        QRect(QPoint(target.right() + 1 + Gap, target.center().y() - size.height() / 2), size),
        QRect(QPoint(target.left() - Gap - size.width(), target.center().y() - size.height() / 2), size),
        QRect(QPoint(target.center().x() - size.width() / 2, target.bottom() + 1 + Gap), size),
        QRect(QPoint(target.center().x() - size.width() / 2, target.top() - Gap - size.height()), size),
    };
    auto inside = [&](QRect r) {
        // The inner max keeps the upper limit from falling below the lower one, which std::clamp
        // does not allow; a panel wider than the area starts at its left edge.
        r.moveLeft(std::clamp(r.left(), area.left(), std::max(area.left(), area.right() + 1 - r.width())));
        r.moveTop(std::clamp(r.top(), area.top(), std::max(area.top(), area.bottom() + 1 - r.height())));
        return r;
    };
    // A side where the panel fits once slid along the target's edge.
    for (const QRect &candidate : candidates) {
        // Sliding can push the panel back over the target, which rules that side out. In an area
        // from 0 to 999, a panel 300 wide and a target at 700, 200 wide, the right side moves from
        // 912 to 700 and overlaps, so the left side at 388 is tried next.
        const QRect moved = inside(candidate);
        if (!moved.intersects(target))
            return moved;
    }
    return inside(candidates[0]);
}

void SpellingPanel::placeBeside(const QRect &target) {
    QScreen *where = QGuiApplication::screenAt(target.center());
    if (!where)
        where = screen();
    if (!where)
        return;
    // A panel not yet shown has no reliable frame, so its size comes from the layout's hint.
    const QSize frame = isVisible() ? frameGeometry().size() : sizeHint().expandedTo(minimumSizeHint());
    move(placedBeside(target, frame, where->availableGeometry()).topLeft());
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

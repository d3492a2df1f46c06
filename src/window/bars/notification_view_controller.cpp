#include "window/bars/notification_view_controller.h"

#include <algorithm>

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "model/feedback_item.h"
#include "platform/string_table.h"
#include "window/kit/window_images.h"

namespace quorvix {

// ---- NotificationView ---------------------------------------------------------------------------

NotificationView::NotificationView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("notificationView"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void NotificationView::setBackgroundColor(const QColor &color) {
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    update();
}

void NotificationView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 7, 7);
    painter.setClipPath(box);
    painter.fillPath(box, m_backgroundColor);
}

// ---- The message's frame ------------------------------------------------------------------------

namespace {

// Holds the message: as tall as its wrapped text at a width, so the box's layout
// can fit it; once the box stops growing, the rest of the text scrolls.
class MessageScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    bool hasHeightForWidth() const override { return widget() != nullptr; }
    int heightForWidth(int width) const override {
        const int frame = 2 * frameWidth();
        return widget()->heightForWidth(width - frame) + frame;
    }
};

// A word longer than a line of the box (a file name, an address, a server's token) would run past
// the box's edge and lose its end, as lines wrap only between words. Such a word gets invisible
// places where a line may break: after each separator in it, and every few characters where it
// has none. Shorter words, and every word of an ordinary message, stay as they are.
QString withBreaksInLongWords(const QString &text) {
    constexpr int LongWord = 24;
    constexpr int LongestPiece = 12;
    const QChar breakHere(0x200B); // zero-width space
    const auto isSeparator = [](QChar c) {
        return QStringView(u"/\\._-?&=#:;,+@~|").contains(c);
    };
    QString result;
    result.reserve(text.size() + text.size() / 8);
    qsizetype index = 0;
    while (index < text.size()) {
        if (text.at(index).isSpace()) {
            result += text.at(index++);
            continue;
        }
        qsizetype end = index;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        if (end - index < LongWord) {
            result += QStringView(text).mid(index, end - index);
        } else {
            int piece = 0;
            for (qsizetype at = index; at < end; ++at) {
                const QChar c = text.at(at);
                result += c;
                ++piece;
                // Never between the halves of a character outside the basic plane.
                if (c.isHighSurrogate() || at + 1 == end)
                    continue;
                if (isSeparator(c) || piece >= LongestPiece) {
                    result += breakHere;
                    piece = 0;
                }
            }
        }
        index = end;
    }
    return result;
}

} // namespace

// ---- NotificationViewController -----------------------------------------------------------------

NotificationViewController::NotificationViewController(QObject *parent) : QObject(parent) {
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, &NotificationViewController::hideEditorNotification);
}

NotificationViewController::~NotificationViewController() {
    delete m_view;
}

QColor NotificationViewController::colorForLevel(qint64 level) {
    // Light Blue 100, Amber 300, Red A200.
    static const QRgb colours[] = {0xB3E5FC, 0xFFD54F, 0xFF5252};
    QColor colour(colours[std::clamp<qint64>(level, 0, 2)]);
    colour.setAlphaF(0.8);
    return colour;
}

void NotificationViewController::loadView() {
    if (m_view)
        return;
    m_view = new NotificationView;
    m_captionText = new QLabel(m_view);
    m_captionText->setObjectName(QStringLiteral("notificationCaption"));
    m_detailsText = new QLabel(m_view);
    m_detailsText->setObjectName(QStringLiteral("notificationDetails"));
    // Captions and messages carry file names, map texts and server replies: plain text only.
    for (QLabel *label : {m_captionText, m_detailsText}) {
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(0x21, 0x21, 0x21));
        label->setPalette(palette);
    }
    QFont caption = m_captionText->font();
    caption.setBold(true);
    m_captionText->setFont(caption);
    m_captionText->setWordWrap(true);
    m_detailsText->setWordWrap(true);
    m_detailsText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_detailsScroller = new MessageScrollArea(m_view);
    m_detailsScroller->setObjectName(QStringLiteral("notificationDetailsScroller"));
    m_detailsScroller->setFrameShape(QFrame::NoFrame);
    m_detailsScroller->setWidgetResizable(true);
    m_detailsScroller->setWidget(m_detailsText);
    // The lines wrap at the box's width, long words too (see withBreaksInLongWords),
    // rather than every line scrolling sideways.
    m_detailsScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_detailsText->setSizePolicy(QSizePolicy::Ignored, m_detailsText->sizePolicy().verticalPolicy());
    // The box's colour shows through the frame and the message.
    for (QWidget *part : {static_cast<QWidget *>(m_detailsScroller), m_detailsScroller->viewport(),
                          static_cast<QWidget *>(m_detailsText)})
        part->setAutoFillBackground(false);
    m_hideButton = new QToolButton(m_view);
    m_hideButton->setObjectName(QStringLiteral("notificationClose"));
    m_hideButton->setAutoRaise(true);
    m_hideButton->setCheckable(true);
    m_hideButton->setIcon(windowImage(QStringLiteral("notification_close"), QStringLiteral("xmark")));
    m_hideButton->setToolTip(localizedString(QStringLiteral("action_close_notification")));
    connect(m_hideButton, &QToolButton::clicked, this, &NotificationViewController::hideEditorNotification);
    auto *layout = new QGridLayout(m_view);
    layout->setContentsMargins(12, 8, 6, 8);
    layout->addWidget(m_captionText, 0, 0);
    layout->addWidget(m_hideButton, 0, 1, Qt::AlignTop);
    layout->addWidget(m_detailsScroller, 1, 0, 1, 2);
    layout->setRowStretch(1, 1);
}

NotificationView *NotificationViewController::notificationView() {
    loadView();
    return m_view;
}

bool NotificationViewController::isShowing() const {
    return m_view && m_view->parentWidget();
}

void NotificationViewController::showEditorNotification(const std::shared_ptr<FeedbackItem> &item,
                                                        double duration, QWidget *anchor) {
    if (!item || !anchor || !anchor->parentWidget())
        return;
    loadView();
    // A less severe notification never replaces a more severe one that shows.
    if (isShowing() && m_notifyLevel > qint64(std::min<quint64>(item->state(), 2)))
        return;
    hideEditorNotification();
    setNotifyLevel(qint64(std::min<quint64>(item->state(), 2)));
    m_captionText->setText(withBreaksInLongWords(item->title()));
    m_detailsText->setText(withBreaksInLongWords(item->message()));
    // The box's layout measures the message anew.
    m_detailsScroller->updateGeometry();
    m_hideButton->setChecked(false);
    m_detailsScroller->verticalScrollBar()->setValue(0);
    // Measured in the fonts of the window that shows it.
    m_view->setParent(anchor->parentWidget());
    m_view->ensurePolished();
    m_view->layout()->invalidate();
    // The box grows out of the canvas's lower left corner; a canvas narrower
    // than the box narrows it, so the close button and the message stay in view.
    // It is as tall as its text, from the short box's height up to the limit or
    // the canvas's height; beyond that the message scrolls.
    const QRect anchorFrame = anchor->geometry();
    const int width = std::clamp(anchorFrame.width(), 1, int(BoxWidth));
    const int limit = std::max(int(BoxHeight), std::min(int(MaxBoxHeight), anchorFrame.height()));
    const int fitted = m_view->layout()->totalHeightForWidth(width);
    const int height = std::clamp(fitted, int(BoxHeight), limit);
    // A message that fits never gets a scroll bar, not even while the box grows
    // (its bar would narrow the text, which would then no longer fit).
    m_detailsScroller->setVerticalScrollBarPolicy(fitted > limit ? Qt::ScrollBarAsNeeded
                                                                 : Qt::ScrollBarAlwaysOff);
    const QRect end(anchorFrame.left(), anchorFrame.bottom() + 1 - height, width, height);
    const QRect start(end.left(), anchorFrame.bottom() + 1, width, 0);
    m_view->setGeometry(start);
    m_view->show();
    m_view->raise();
    m_hideTimer.start(int(std::max(duration, 0.0) * 1000));
    m_animation = new QPropertyAnimation(m_view, "geometry", m_view);
    m_animation->setDuration(GrowMilliseconds);
    m_animation->setStartValue(start);
    m_animation->setEndValue(end);
    m_animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void NotificationViewController::hideEditorNotification() {
    m_hideTimer.stop();
    if (m_animation)
        m_animation->stop();
    if (m_view && m_view->parentWidget()) {
        m_view->hide();
        m_view->setParent(nullptr);
    }
}

void NotificationViewController::setNotifyLevel(qint64 level) {
    level = std::min<qint64>(level, 2);
    if (level == m_notifyLevel)
        return;
    m_notifyLevel = level;
    if (m_view)
        m_view->setBackgroundColor(colorForLevel(level));
}

} // namespace quorvix

#include "window/kit/cached_look_buttons.h"

#include <QCache>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace quorvix {

namespace {

QCache<QString, QPixmap> &cachedLooks() {
    // A strip's worth of buttons in every state, a few windows' worth.
    static QCache<QString, QPixmap> looks(400);
    return looks;
}

// The style sheets that apply to a widget: its own and its ancestors'.
QString styleSheetsOf(const QWidget *widget) {
    QString sheets;
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (!w->styleSheet().isEmpty())
            sheets += QString::number(qHash(w->styleSheet()), 16) + QLatin1Char('/');
    return sheets;
}

} // namespace

QString cachedLookKey(const QWidget *widget, const QStyleOption &option, const QString &extra) {
    return QStringLiteral("%1|%2x%3@%4|%5|%6|%7|%8|%9|")
               .arg(QString::fromLatin1(widget->metaObject()->className()))
               .arg(option.rect.width())
               .arg(option.rect.height())
               .arg(widget->devicePixelRatioF())
               .arg(quintptr(widget->style()), 0, 16)
               .arg(int(option.state), 0, 16)
               .arg(int(option.direction))
               .arg(option.palette.cacheKey())
               .arg(widget->font().key()) +
           styleSheetsOf(widget) + QLatin1Char('|') + widget->property("segment").toString() +
           QLatin1Char('|') + extra;
}

void drawCachedLook(QWidget *widget, const QString &key, const std::function<void(QPainter *)> &draw) {
    QCache<QString, QPixmap> &looks = cachedLooks();
    const QPixmap *look = looks.object(key);
    if (!look) {
        const qreal ratio = widget->devicePixelRatioF();
        auto *picture = new QPixmap(widget->size() * ratio);
        picture->setDevicePixelRatio(ratio);
        picture->fill(Qt::transparent);
        QPainter painter(picture);
        // What a painter on the widget itself would start with.
        painter.setFont(widget->font());
        painter.setPen(widget->palette().color(widget->foregroundRole()));
        painter.setLayoutDirection(widget->layoutDirection());
        draw(&painter);
        painter.end();
        look = picture;
        if (!looks.insert(key, picture))
            return;
    }
    QPainter painter(widget);
    painter.drawPixmap(0, 0, *look);
}

int cachedLookCount() {
    return int(cachedLooks().count());
}

void CachedLookToolButton::paintEvent(QPaintEvent *event) {
    if (!m_lookCached) {
        QToolButton::paintEvent(event);
        return;
    }
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const QString extra = QStringLiteral("%1|%2|%3x%4|%5|%6|%7|%8|%9")
                              .arg(option.text)
                              .arg(option.icon.cacheKey())
                              .arg(option.iconSize.width())
                              .arg(option.iconSize.height())
                              .arg(int(option.features))
                              .arg(int(option.toolButtonStyle))
                              .arg(int(option.arrowType))
                              .arg(int(option.subControls))
                              .arg(int(option.activeSubControls));
    drawCachedLook(this, cachedLookKey(this, option, extra), [this, &option](QPainter *painter) {
        style()->drawComplexControl(QStyle::CC_ToolButton, &option, painter, this);
    });
}

void CachedLookPushButton::paintEvent(QPaintEvent *event) {
    if (!m_lookCached) {
        QPushButton::paintEvent(event);
        return;
    }
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString extra = QStringLiteral("%1|%2|%3x%4|%5")
                              .arg(option.text)
                              .arg(option.icon.cacheKey())
                              .arg(option.iconSize.width())
                              .arg(option.iconSize.height())
                              .arg(int(option.features));
    drawCachedLook(this, cachedLookKey(this, option, extra), [this, &option](QPainter *painter) {
        style()->drawControl(QStyle::CE_PushButton, &option, painter, this);
    });
}

} // namespace quorvix

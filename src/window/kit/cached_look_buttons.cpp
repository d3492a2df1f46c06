#include "window/kit/cached_look_buttons.h"

#include <QApplication>
#include <QCache>
#include <QFont>
#include <QGuiApplication>
#include <QMovie>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTextDocument>

#include <type_traits>
#include <vector>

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

// A font's key is long to make; the buttons of a strip share one font.
const QString &cachedLookFontKey(const QFont &font) {
    static QFont lastFont;
    static QString lastKey;
    if (lastKey.isEmpty() || !(font == lastFont) || font.resolveMask() != lastFont.resolveMask()) {
        lastFont = font;
        lastKey = font.key();
    }
    return lastKey;
}

// Widgets with the same colours get the same number: a palette's own cache
// key differs between two widgets made alike (each window's strip would
// draw its looks anew).
qint64 cachedLookPaletteNumber(const QPalette &palette) {
    struct Seen {
        QPalette palette;
        qint64 number;
    };
    static std::vector<Seen> seen;
    static qint64 next = 1;
    for (const Seen &known : seen)
        if (known.palette == palette)
            return known.number;
    // A handful of palettes at a time (light, dark, disabled windows).
    if (seen.size() >= 16)
        seen.erase(seen.begin());
    seen.push_back({palette, next});
    return next++;
}

// The style that draws: a style sheet's style is made per widget, over the
// application's style (the sheets themselves are part of the key).
quintptr cachedLookStyle(const QWidget *widget) {
    QStyle *style = widget->style();
    if (style && qApp && style != qApp->style() &&
        qstrcmp(style->metaObject()->className(), "QStyleSheetStyle") == 0)
        return quintptr(qApp->style());
    return quintptr(style);
}

// Appends the fields, each followed by '|'.
template <class... Fields> void appendCachedLookFields(QString &key, const Fields &...fields) {
    const auto append = [&key](const auto &field) {
        using Field = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, QString>)
            key += field;
        else
            key += QString::number(field);
        key += QLatin1Char('|');
    };
    (append(fields), ...);
}

} // namespace

QString cachedLookKey(const QWidget *widget, const QStyleOption &option, const QString &extra) {
    // Asked for on every paint of every cached button: built by appending,
    // not by formatting.
    QString key;
    key.reserve(160 + extra.size());
    key += QLatin1String(widget->metaObject()->className());
    appendCachedLookFields(key, option.rect.width(), option.rect.height(), widget->devicePixelRatioF(),
                           qulonglong(cachedLookStyle(widget)), int(option.state), int(option.direction),
                           cachedLookPaletteNumber(option.palette), cachedLookFontKey(widget->font()));
    key += styleSheetsOf(widget);
    key += QLatin1Char('|');
    key += widget->property("segment").toString();
    key += QLatin1Char('|');
    key += extra;
    return key;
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

void CachedLookToolButton::drawLook(QPainter *painter, const QStyleOptionToolButton &option) {
    style()->drawComplexControl(QStyle::CC_ToolButton, &option, painter, this);
}

void CachedLookToolButton::paintEvent(QPaintEvent *) {
    QStyleOptionToolButton option;
    initStyleOption(&option);
    if (!lookCached()) {
        // As QToolButton paints itself.
        QStylePainter painter(this);
        drawLook(&painter, option);
        return;
    }
    QString extra = option.text;
    extra += QLatin1Char('|');
    appendCachedLookFields(extra, option.icon.cacheKey(), option.iconSize.width(), option.iconSize.height(),
                           int(option.features), int(option.toolButtonStyle), int(option.arrowType),
                           int(option.subControls), int(option.activeSubControls));
    drawCachedLook(this, cachedLookKey(this, option, extra),
                   [this, &option](QPainter *painter) { drawLook(painter, option); });
}

void CachedLookPushButton::paintEvent(QPaintEvent *event) {
    if (!lookCached()) {
        QPushButton::paintEvent(event);
        return;
    }
    QStyleOptionButton option;
    initStyleOption(&option);
    QString extra = option.text;
    extra += QLatin1Char('|');
    appendCachedLookFields(extra, option.icon.cacheKey(), option.iconSize.width(), option.iconSize.height(),
                           int(option.features));
    drawCachedLook(this, cachedLookKey(this, option, extra), [this, &option](QPainter *painter) {
        style()->drawControl(QStyle::CE_PushButton, &option, painter, this);
    });
}

void CachedLookScrollBar::paintEvent(QPaintEvent *event) {
    // Hovered or pressed, the bar shows a part lit or sunk that only
    // QScrollBar knows of.
    if (!lookCached() || underMouse() || isSliderDown() || QGuiApplication::mouseButtons() != Qt::NoButton) {
        QScrollBar::paintEvent(event);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    QString extra;
    appendCachedLookFields(extra, int(option.orientation), option.minimum, option.maximum,
                           option.sliderPosition, option.sliderValue, option.singleStep, option.pageStep,
                           int(option.upsideDown), int(option.subControls));
    drawCachedLook(this, cachedLookKey(this, option, extra), [this, &option](QPainter *painter) {
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, painter, this);
    });
}

void CachedLookLabel::paintEvent(QPaintEvent *event) {
    // Only the plain-text label QLabel draws as a line of the style's text:
    // no frame, no mnemonic, no wrapping, nothing to select.
    const bool plainText =
        textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
    const bool selectable =
        textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (!lookCached() || !plainText || selectable || focusPolicy() != Qt::NoFocus || wordWrap() ||
        frameWidth() != 0 || buddy() || !pixmap().isNull()
#if QT_CONFIG(movie)
        || movie()
#endif
    ) {
        QLabel::paintEvent(event);
        return;
    }
    QStyleOption option;
    option.initFrom(this);
    const QString shown = text();
    const Qt::LayoutDirection direction = shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const int align = int(QStyle::visualAlignment(direction, alignment()));
    QString extra = shown;
    extra += QLatin1Char('|');
    appendCachedLookFields(extra, align, margin(), indent(), int(direction), int(foregroundRole()),
                           contentsRect().x(), contentsRect().y(), contentsRect().width(),
                           contentsRect().height());
    drawCachedLook(this, cachedLookKey(this, option, extra), [&](QPainter *painter) {
        // Where and how QLabel puts its text.
        QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        const int inset = indent();
        if (inset > 0) {
            if (align & Qt::AlignLeft)
                area.setLeft(area.left() + inset);
            if (align & Qt::AlignRight)
                area.setRight(area.right() - inset);
            if (align & Qt::AlignTop)
                area.setTop(area.top() + inset);
            if (align & Qt::AlignBottom)
                area.setBottom(area.bottom() - inset);
        }
        const int flags =
            align | (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
        style()->drawItemText(painter, area, flags, option.palette, isEnabled(), shown, foregroundRole());
    });
}

} // namespace quorvix

/*
 * Registers a fixed set of icons with the shared StockIcons and remembers their names in display
 * order. The first call to namedDiagramIcons() constructs the single instance, whose constructor
 * runs initializeImages(). That adds the picture icons by resource name, then the digits with a
 * drawing function each. Every registration also appends to m_orderedIcons, so iconNames() returns
 * the names in the order they were registered.
 */
#include "model/named_diagram_icons.h"

#include <QFont>
#include <QPainterPath>

#include "model/stock_icons.h"

namespace quorvix {

namespace {

// The order here is the order iconNames() reports, so moving an entry moves the icon in that list.
const char *const kNamedIcons[] = {
    "ok", "cancel", "todo", "time", "question", "exclamation", "information", "warning", "error", "denied", "create",
    "favorite", "target", "greenflag", "yellowflag", "redflag", "plus", "minus", "key", "lock", "user_male",
    "user_female", "user_group", "user_finance", "user_officer", "user_worker", "user_student", "thumbs_up",
    "thumbs_down", "handshake", "arrow_up", "arrow_down", "arrow_left", "arrow_right", "arrow_divide", "arrow_join",
    "arrow_switch", "arrow_turn_left", "arrow_turn_right", "wall", "emotion_smile", "emotion_grin", "emotion_wink",
    "emoticon_oops", "emotion_angry", "emotion_too_sad", "cake", "steering", "anchor", "find", "chart_bar",
    "chart_pie", "chart_up", "chart_down", "milestone", "bomb", "ax", "sword", "crown", "heraldic_cross", "award",
    "rosette", "light_on", "light_off", "balance", "unbalance", "home", "shop", "money", "basket", "books",
    "book_open", "blackboard", "film", "music", "sound", "sport", "pill", "measure", "mathematics", "computer",
    "laptop", "tablet", "server", "database", "phone", "camera", "email", "attach", "mail", "bug", "shield",
    "puzzle", "construction", "roadworks", "dead_end", "traffic_lights", "recycle", "calendar", "cloud",
};
// Adding or removing a name without adjusting NamedIconCount stops the build.
static_assert(sizeof(kNamedIcons) / sizeof(kNamedIcons[0]) == NamedDiagramIcons::NamedIconCount);

// Short names whose picture has another name than the short name with "_32".
QString resourceNameFor(const QString &shortName) {
    // "redflag" is listed and gives "flag_red_32"; "key" is not and falls back to "key_32".
    static const QHash<QString, QString> exceptions = {
        {QStringLiteral("ok"), QStringLiteral("tick_32")},
        {QStringLiteral("cancel"), QStringLiteral("cross_32")},
        {QStringLiteral("todo"), QStringLiteral("cog_32")},
        {QStringLiteral("create"), QStringLiteral("lightning_32")},
        {QStringLiteral("favorite"), QStringLiteral("star_32")},
        {QStringLiteral("greenflag"), QStringLiteral("flag_green_32")},
        {QStringLiteral("yellowflag"), QStringLiteral("flag_yellow_32")},
        {QStringLiteral("redflag"), QStringLiteral("flag_red_32")},
        {QStringLiteral("user_group"), QStringLiteral("group_32")},
        {QStringLiteral("thumbs_up"), QStringLiteral("thumb_up_32")},
        {QStringLiteral("thumbs_down"), QStringLiteral("thumb_down_32")},
        {QStringLiteral("tablet"), QStringLiteral("ipad_32")},
    };
    return exceptions.value(shortName, shortName + QStringLiteral("_32"));
}

// A white rounded square with a black frame and the digit in bold, 32 points square.
void drawNumber(QPainter &painter, int digit) {
    // The frame runs from 3 to 29 and its pen is 2 wide, so the stroke reaches from 2 to 30 and
    // stays inside the 32-point square.
    QPainterPath frame;
    frame.addRoundedRect(QRectF(3, 3, 26, 26), 5, 5);
    painter.fillPath(frame, Qt::white);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawPath(frame);
    QFont font(QStringLiteral("Helvetica"));
    font.setBold(true);
    // A pixel size, unlike a point size, keeps the digit in proportion to the frame whatever the
    // device's resolution.
    font.setPixelSize(22);
    font.setStyleHint(QFont::SansSerif);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, 3, 32, 32), Qt::AlignHCenter | Qt::AlignTop, QString::number(digit));
}

} // namespace

NamedDiagramIcons &NamedDiagramIcons::namedDiagramIcons() {
    // Created on first use; until then none of these icons is registered by this class.
    static NamedDiagramIcons icons;
    return icons;
}

NamedDiagramIcons::NamedDiagramIcons() {
    initializeImages();
}

// The list takes each name as given, so adding a name twice would list it twice.
void NamedDiagramIcons::addImage(const QString &resourceName, const QString &iconName) {
    StockIcons::instance().defineIcon(iconName, resourceName);
    m_orderedIcons.append(iconName);
}

void NamedDiagramIcons::createNumberImages() {
    for (int digit = 0; digit <= 9; ++digit) {
        StockIcons::RuntimeImage image;
        image.pointSize = QSize(32, 32);
        // The digit is captured by value because the loop variable is gone by the time an icon is
        // drawn later.
        image.draw = [digit](QPainter &painter) { drawNumber(painter, digit); };
        const QString name = QStringLiteral("white.") + QString::number(digit);
        StockIcons::instance().defineRuntimeIcon(name, image);
        m_orderedIcons.append(name);
    }
}

// Meant to run once, from the constructor, as a second run would append all names again. Words
// fill positions 0 to 99, so "white.0" is at 100 and "white.9" at 109.
void NamedDiagramIcons::initializeImages() {
    for (const char *word : kNamedIcons) {
        const QString name = QLatin1String(word);
        addImage(resourceNameFor(name), name);
    }
    createNumberImages();
}

} // namespace quorvix

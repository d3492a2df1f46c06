/*
 * Registers a fixed set of icon names in two sizes and maintains the user's order of them.
 * Construction first defines the names, then merges the stored order with them, so each defined
 * icon appears in the order exactly once. Moving an icon rearranges that list and writes it
 * straight back to the file. Only the 48-pixel names are listed and stored; their 96-pixel twins
 * exist just in the shared registry.
 */
#include "model/flat_stock_icons.h"

#include <QDir>

#include "model/feedback_center.h"
#include "model/stock_icons.h"
#include "model/user_file_writer.h"
#include "platform/application_support_folder.h"

namespace quorvix {

namespace {

// The base words of the flat set, in definition order.
const char *const kFlatIconWords[] = {
    "ok", "delete", "todo", "time", "hourglass", "calendar", "bell", "question", "information", "warning",
    "high_priority", "create", "favorite", "target", "green_flag", "yellow_flag", "red_flag", "finish_flag", "plus",
    "minus", "key", "lock", "unlock", "trash", "thumbs_up", "thumbs_down", "handshake", "arrow_up", "arrow_down",
    "arrow_left", "arrow_right", "arrow_divide", "arrow_join", "emoticon_happy", "emoticon_lol", "emoticon_wink",
    "neutral", "emoticon_sad", "emoticon_crying", "emoticon_heart", "cake", "party_baloon", "user_male",
    "user_male_2", "user_female", "user_female_2", "graduation_cap", "user_officer", "user_finance", "user_worker",
    "car", "truck", "airplane", "compass", "steering", "anchor", "find", "wall", "hammer", "sword", "crown", "bang",
    "award", "light_on", "light_off", "balance", "banknotes", "coins", "shopping_cart", "chart_pie", "chart_bar",
    "chart_up", "chart_down", "pencil", "measure", "calculator", "cut", "blackboard", "book_open", "film", "youtube",
    "music", "microphone", "camera", "tablet", "laptop", "home", "shop", "clinic", "pill", "football", "sport",
    "running", "id_card", "phone", "email", "attach", "folder", "document", "note", "tools", "puzzle", "gift",
    "roadworks", "recycle", "globe", "wine", "coffee", "food", "chili_pepper", "tree", "clover", "cat", "dog", "bird",
    "bug", "bumblebee", "dolphin", "elephant", "ladybird", "lion", "owl", "snail", "alligator", "flower", "summer",
    "autumn", "winter", "cloud", "partly_cloudy", "rain", "dry", "circled_0", "circled_1", "circled_2", "circled_3",
    "circled_4", "circled_5", "circled_6", "circled_7", "circled_8", "circled_9", "dropbox", "google_drive",
    "facebook", "twitter", "linkedin", "skype", "google_plus", "instagram", "pinterest", "whatsapp", "print", "wifi",
    "black_hat", "blue_hat", "green_hat", "red_hat", "white_hat", "yellow_hat", "apple_fruit", "pear", "banana",
    "lighthouse", "sea_waves", "alps", "campfire", "swimming", "kicking", "family", "boy", "girl", "children", "baby",
    "briefcase", "cabinet", "filter", "firewall", "shield", "swiss_knife", "thermometer", "water", "construction",
};
// Adding or removing a word without adjusting FlatIconCount stops the build here.
static_assert(sizeof(kFlatIconWords) / sizeof(kFlatIconWords[0]) == FlatStockIcons::FlatIconCount);

} // namespace

FlatStockIcons &FlatStockIcons::flatStockIcons() {
    static FlatStockIcons icons;
    return icons;
}

FlatStockIcons::FlatStockIcons() {
    // The names must exist before the order is loaded, since loading discards every stored name
    // that is not among them.
    initializeImages();
    loadOrderedIcons();
}

QString FlatStockIcons::iconNameForBaseName(const QString &name, int iconSize) {
    // The replacement works anywhere in the name and in both directions: "ic8_48_ok" with size 1
    // gives "ic8_96_ok", and with another size that becomes "ic8_48_ok" again. A name already in
    // the wanted size comes back unchanged.
    QString result = name;
    if (iconSize == 1)
        result.replace(QLatin1String("48"), QLatin1String("96"));
    else
        result.replace(QLatin1String("96"), QLatin1String("48"));
    return result;
}

void FlatStockIcons::addImage(const QString &name) {
    StockIcons &registry = StockIcons::instance();
    registry.defineIcon(name, name);
    // The twin is registered under its own name with its own picture name: "ic8_96_ok" for
    // "ic8_48_ok". A name without "48" would just be defined twice.
    registry.defineIcon(iconNameForBaseName(name, 1), QString(name).replace(QLatin1String("48"), QLatin1String("96")));
    // Nothing checks for duplicates here, so each name should be added once. A name added after
    // loadOrderedIcons() is missing from the user's order until that runs again.
    m_iconNames.append(name);
}

void FlatStockIcons::initializeImages() {
    // Definition order is the table's order, and it decides where icons missing from the order
    // file end up.
    for (const char *word : kFlatIconWords)
        addImage(QStringLiteral("ic8_48_") + QLatin1String(word));
}

QString FlatStockIcons::stockIconsFilePath() {
    return QDir(applicationSupportFolder()).filePath(QStringLiteral("stock-icons.plist"));
}

void FlatStockIcons::loadOrderedIcons() {
    m_orderedIconNames.clear();
    // A missing or unreadable file leaves the list empty here, so the loop after this block yields
    // plain definition order.
    if (const std::optional<QStringList> stored = readStringArrayFile(stockIconsFilePath())) {
        // Unknown and repeated names are skipped. With a, b and c defined and a stored order of c,
        // x, c, a, this loop keeps c, a and the next one appends b.
        for (const QString &name : *stored)
            if (m_iconNames.contains(name) && !m_orderedIconNames.contains(name))
                m_orderedIconNames.append(name);
    }
    // Icons the file does not mention, such as ones added to the table later, go to the end, so
    // none becomes unreachable for the user.
    for (const QString &name : std::as_const(m_iconNames))
        if (!m_orderedIconNames.contains(name))
            m_orderedIconNames.append(name);
}

bool FlatStockIcons::saveOrderedIcons(QuorvixError *error) {
    // The path and the in-memory order are passed on as they are; the error pointer may be null,
    // as it is when called from moveIconFromIndex().
    return writeStringArrayFile(stockIconsFilePath(), m_orderedIconNames, StockIconOrderWriteError,
                                "stock_icons_not_saved", error);
}

bool FlatStockIcons::moveIconFromIndex(int from, int to) {
    const int n = int(m_orderedIconNames.size());
    if (n == 0)
        return false;
    from = std::clamp(from, 0, n - 1);
    // The target is the icon's final index, so the highest one is n - 1 in both directions. An
    // index beyond the end means the last place.
    to = std::clamp(to, 0, n - 1);
    if (from == to)
        return false;
    // One neighbour exchange at a time, until the icon stands at the target.
    const int step = to > from ? 1 : -1;
    // Swapping neighbours keeps the order of the other icons. Moving index 1 to 3 in a, b, c, d
    // gives a, c, b, d and then a, c, d, b.
    for (int i = from; i != to; i += step)
        m_orderedIconNames.swapItemsAt(i, i + step);
    // The result is not used: true tells the caller that the order changed in memory, not that it
    // reached the disk. No notification is posted here.
    saveOrderedIcons();
    return true;
}

} // namespace quorvix

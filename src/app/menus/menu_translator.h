#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class QMenu;
class QMenuBar;

namespace quorvix {

// The main menu is built with English titles; the translator replaces each
// title found in its table (whole titles, compared exactly) by its display
// text. Titles without a row keep their English text.
class MenuTranslator {
public:
    // One row: the English title, the string key of its text (null: the title
    // stays as it is) and whether the text gets a trailing ellipsis.
    struct Row {
        const char16_t *title;
        const char *key;
        bool ellipsis;
    };
    static const QList<Row> &rows();
    // The display text of a row.
    static QString textForRow(const Row &row);

    // Where the texts of the keys come from: the string tables, unless a test
    // gives another language.
    using Localizer = std::function<QString(const QString &key)>;
    static void setLocalizer(Localizer localizer);

    MenuTranslator();
    const QHash<QString, QString> &menuTitles() const { return m_menuTitles; }

    static void translateMainMenu(QMenuBar *menuBar);
    static void translateMainMenu(QMenu *menu);
    // Translates the menu's own title (when asked) and every item below it.
    void doTranslateMenu(QMenu *menu, bool ownTitle = true);
    void doTranslateMenuBar(QMenuBar *menuBar);

private:
    void initMenuTitles();
    QHash<QString, QString> m_menuTitles;
};

} // namespace quorvix

/*
 * Renders the Style tab and its drop-down menus to images, checks a few visible facts about them
 * and saves the images when a folder is set in the environment. The first test walks through the
 * kinds of selection under a light and a dark palette, and the second pops up three menus one
 * after another. Focus has to be set before each grab or menu creation, since both depend on the
 * focused element.
 */
#include "panels/style_tab_fixture.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPalette>

#include "panels/style/color_well.h"
#include "panels/style/element_styling_menu.h"
#include "styles/node_style.h"

namespace quorvix::test {

namespace {

// Where the pictures of the Style tab go when a developer asks for them.
QString styleShotsFolder() {
    // An unset variable gives an empty string, which turns saving off while the checks still run.
    return qEnvironmentVariable("QUORVIX_SHOTS_DIR");
}

void saveStyleShot(const QImage &image, const QString &name) {
    const QString folder = styleShotsFolder();
    if (folder.isEmpty())
        return;
    // Creates missing parent folders too, and does nothing if the folder is already there.
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QPalette darkStylePalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 32));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(60, 60, 64));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Mid, QColor(90, 90, 95));
    dark.setColor(QPalette::Midlight, QColor(80, 80, 86));
    return dark;
}

} // namespace

using StyleTabPictures = StyleTabTest;

TEST_F(StyleTabPictures, TheTabShowsTheFocusedElementInLightAndDarkPalettes) {
    map->setSelectedElement(topics[0]);
    map->changeElementColor(Color::fromRgbHex(0x3366CC), NodeStyle::FillColorBit);
    // The palette belongs to the whole application, so it is kept here and put back at the end for
    // the tests that follow.
    const QPalette light = QApplication::palette();
    const struct {
        const char *name;
        std::function<QList<MindMapElement *>()> elements;
    } cases[] = {
        {"topic", [&] { return QList<MindMapElement *>{topics[0]}; }},
        {"free_text", [&] { return QList<MindMapElement *>{label}; }},
        {"group_border", [&] { return QList<MindMapElement *>{group}; }},
        {"cross_link", [&] { return QList<MindMapElement *>{link}; }},
        {"nothing_selected", [&] { return QList<MindMapElement *>{}; }},
    };
    for (const bool darkMode : {false, true}) {
        QApplication::setPalette(darkMode ? darkStylePalette() : light);
        // The window gets the palette as well as the application, so both agree before the grabs.
        window->window()->setPalette(darkMode ? darkStylePalette() : light);
        for (const auto &shot : cases) {
            focus(shot.elements());
            const QImage image = inspector->view()->grab().toImage();
            saveStyleShot(
                image,
                QStringLiteral("style_tab_%1_%2").arg(QLatin1String(shot.name), darkMode ? "dark" : "light"));
        }
        // The fill well shows the topic's fill at its centre.
        focus({topics[0]});
        // The cases end with nothing selected, hence the new focus on the topic, whose fill was
        // set to 0x3366CC at the start.
        ColorWell *well = inspector->colorSection()->fillColorWell();
        const QImage swatch = well->grab().toImage();
        // name() leaves out the alpha and writes lower-case digits, so the expected text is
        // #3366cc.
        EXPECT_EQ(QColor(swatch.pixel(swatch.width() / 2, swatch.height() / 2)).name(),
                  QStringLiteral("#3366cc"));
    }
    QApplication::setPalette(light);
}

TEST_F(StyleTabPictures, TheDropDownsShowTheirPictures) {
    focus({topics[0]});
    // The make functions hand the menu over to the caller, so each one is held in a unique_ptr.
    // The focus moves to the relation before the second menu is made.
    std::unique_ptr<QMenu> shapes(inspector->shapeSection()->makeBorderStyleMenu());
    focus({link});
    std::unique_ptr<QMenu> lines(inspector->relationSection()->makeLineStyleMenu());
    ApplyPaletteIndexMenu palette(windowMapSource(window), QStringLiteral("Palette"), window->window());
    // Fills the palette menu from the map's sheet before it is put in the list.
    emit palette.aboutToShow();
    const std::pair<QMenu *, const char *> menus[] = {
        {shapes.get(), "shape_menu"}, {lines.get(), "line_style_menu"}, {&palette, "palette_menu"}};
    for (const auto &[menu, name] : menus) {
        menu->popup(window->window()->mapToGlobal(QPoint(40, 40)));
        // The menu must be on screen before it is grabbed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        const QImage image = menu->grab().toImage();
        saveStyleShot(image, QString::fromLatin1(name));
        // Each item shows a picture: the menu is more than text.
        EXPECT_GT(image.height(), 16 * 3);
        menu->close();
    }
}

} // namespace quorvix::test

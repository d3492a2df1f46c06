// The segmented-control kit and the view helpers on real widgets: segment
// clicks, menus and validation through the command chain, the strip's layout,
// and the right-to-left button positions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/resource_images.h"
#include "support/test_support.h"
#include "window/kit/action_router.h"
#include "window/kit/deferred_icon_style.h"
#include "window/kit/menu_action.h"
#include "window/kit/segmented_control.h"
#include "window/kit/toolbar_background.h"
#include "window/kit/toolbar_segment.h"
#include "window/kit/view_layout_helpers.h"
#include "window/kit/window_images.h"

using namespace quorvix;

namespace {

// A link of the chain that answers some actions, enables some and counts what it performs.
class Responder : public ActionResponder {
public:
    QStringList answers;
    QStringList enabled;
    QStringList performed;
    bool respondsToAction(const QString &action) const override { return answers.contains(action); }
    bool validateUserInterfaceItem(UIValidator &item) override { return enabled.contains(item.action()); }
    void performAction(const QString &action, qint64, QAction *) override { performed << action; }
};

struct KitTest : ::testing::Test {
    QWidget window;
    Responder chainLink;
    ActionRouter router{[this] { return QList<ActionResponder *>{&chainLink}; }};

    void SetUp() override {
        window.resize(400, 200);
        router.setWindow(&window);
        chainLink.answers = {"cut", "copy"};
        chainLink.enabled = {"cut"};
    }
    SegmentedControlItem *item(const ToolbarSegments &segments) {
        auto *made = new SegmentedControlItem(segments, &window);
        made->segmentedControl()->show();
        return made;
    }
    static std::shared_ptr<ToolbarSegment> segment(ActionResponder *target, const char *action) {
        return ToolbarSegment::toolbarSegment(QIcon(), target, QString::fromLatin1(action),
                                              QStringLiteral("tip"));
    }
};

} // namespace

TEST_F(KitTest, SegmentsValidateThroughTheirHandlers) {
    Responder fixed;
    fixed.answers = {"paste"};
    fixed.enabled = {"paste"};
    Responder deaf; // answers nothing
    SegmentedControlItem *made =
        item({segment(nullptr, "cut"), segment(nullptr, "copy"), segment(&fixed, "paste"),
              segment(&deaf, "paste"), segment(nullptr, "unknown"), segment(nullptr, "")});
    made->validate();
    SegmentedControl *control = made->segmentedControl();
    const QList<bool> expected = {true, false, true, false, false, true};
    for (int i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(control->isEnabledForSegment(i), expected[i]);
    }
    // A click goes to the segment's own target, else along the chain.
    control->performClick(0);
    control->performClick(2);
    EXPECT_EQ(chainLink.performed, QStringList{"cut"});
    EXPECT_EQ(fixed.performed, QStringList{"paste"});
    // A segment without action and menu does nothing.
    control->performClick(5);
    EXPECT_EQ(chainLink.performed.size() + fixed.performed.size(), 2);
}

TEST_F(KitTest, AMenuDropsBelowItsSegmentAndAnActionlessSegmentWithAMenuIsEnabled) {
    SegmentedControlItem *made = item(
        {segment(nullptr, "cut"), segment(nullptr, "copy"), segment(nullptr, ""), segment(nullptr, "cut")});
    SegmentedControl *control = made->segmentedControl();
    control->setFixedSize(200, 25);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QMenu menu;
    QAction *first = menu.addAction(QStringLiteral("First"));
    menu.addAction(QStringLiteral("Second"));
    control->setMenu(&menu, 2);
    made->validate();
    EXPECT_TRUE(control->isEnabledForSegment(2)); // a menu and no action

    QTest::mouseClick(control->segmentButton(2), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }));
    // Segment 2 of four in 200 points: the first item at (102, 27) in the control.
    const QPoint expected = control->mapToGlobal(QPoint(102, 27));
    EXPECT_EQ(menu.pos().x(), expected.x());
    EXPECT_EQ(menu.pos().y() + menu.actionGeometry(first).y(), expected.y());
    menu.hide();
    EXPECT_TRUE(chainLink.performed.isEmpty());
}

TEST_F(KitTest, WithoutHandleMenuAClickPerformsAndTheMenuWaitsForPressAndHold) {
    auto cut = segment(nullptr, "cut");
    cut->setHandleMenu(false);
    SegmentedControlItem *made = item({cut});
    QMenu menu;
    menu.addAction(QStringLiteral("Recent"));
    made->segmentedControl()->setMenu(&menu, 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(made->segmentedControl()->segmentButton(0), Qt::LeftButton);
    EXPECT_EQ(chainLink.performed, QStringList{"cut"});
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(made->segmentedControl()->segmentButton(0)->popupMode(), QToolButton::DelayedPopup);
    EXPECT_EQ(made->segmentedControl()->segmentButton(0)->menu(), &menu);
}

TEST_F(KitTest, AfterDroppingTargetsClicksAndValidationChangeNothing) {
    Responder fixed;
    fixed.answers = {"paste"};
    SegmentedControlItem *made = item({segment(&fixed, "paste"), segment(nullptr, "cut")});
    made->validate();
    SegmentedControl *control = made->segmentedControl();
    ASSERT_FALSE(control->isEnabledForSegment(0));
    ASSERT_TRUE(control->isEnabledForSegment(1));
    made->dropTargetReferences();
    fixed.enabled = {"paste"};
    chainLink.enabled.clear();
    made->validate();
    EXPECT_FALSE(control->isEnabledForSegment(0));
    EXPECT_TRUE(control->isEnabledForSegment(1));
    control->performClick(1);
    EXPECT_TRUE(chainLink.performed.isEmpty());
}

TEST_F(KitTest, TheStripLaysControlsOutSideBySideAndAnswersItsHeight) {
    ToolbarBackground strip(&window);
    QList<SegmentedControlItem *> items;
    for (const int width : {50, 60, 70}) {
        SegmentedControlItem *made = item({segment(nullptr, "cut")});
        made->segmentedControl()->setFixedSize(width, 23);
        items << made;
    }
    EXPECT_EQ(strip.addSegmentedControlItems(items), 33.0); // and no diagnostic line
    EXPECT_EQ(items[0]->segmentedControl()->x(), 10);
    EXPECT_EQ(items[1]->segmentedControl()->x(), 70);
    EXPECT_EQ(items[2]->segmentedControl()->x(), 140);
    EXPECT_EQ(items[2]->segmentedControl()->y(), 5);
    EXPECT_EQ(items[0]->segmentedControl()->focusPolicy(), Qt::NoFocus);
    strip.validateSegmentedControlItems();
    EXPECT_TRUE(items[0]->segmentedControl()->isEnabledForSegment(0));

    // Controls taller than the kit's are laid out in a strip tall enough for the tallest, and
    // nothing is logged for them (nor for an empty strip).
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { logged << message; });
    ToolbarBackground odd(&window);
    odd.resize(400, 60);
    SegmentedControlItem *plain = item({segment(nullptr, "copy")});
    plain->segmentedControl()->setFixedSize(40, 23);
    SegmentedControlItem *tall = item({segment(nullptr, "cut")});
    tall->segmentedControl()->setFixedSize(40, 37);
    EXPECT_EQ(odd.addSegmentedControlItems({plain, tall}), 47.0);
    EXPECT_EQ(ToolbarBackground(&window).addSegmentedControlItems({}), 0.0);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(logged.isEmpty()) << logged.join('\n').toStdString();
    window.show();
    odd.resize(400, 47);
    odd.show();
    QApplication::sendPostedEvents();
    EXPECT_EQ(tall->segmentedControl()->y(), 5);
    EXPECT_EQ(plain->segmentedControl()->geometry().bottom(), tall->segmentedControl()->geometry().bottom());
}

TEST_F(KitTest, TheStripMaterialFollowsTheWindowColour) {
    ToolbarBackground strip(&window);
    QPalette light = strip.palette();
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    strip.setPalette(light);
    EXPECT_EQ(strip.material(), ToolbarBackground::TitleBarMaterial);
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(40, 40, 44));
    strip.setPalette(dark);
    EXPECT_EQ(strip.material(), ToolbarBackground::HeaderViewMaterial);
}

TEST_F(KitTest, ASegmentMenuIsRefreshedEachTimeBeforeItOpens) {
    struct CountingMenu : ToolbarSegmentMenu {
        CountingMenu() : ToolbarSegmentMenu(QString()) {}
        int updates = 0;
        void updateMenuBeforeDropDown() override { addAction(QString::number(++updates)); }
    } menu;
    for (int i = 0; i < 2; ++i) {
        menu.popup(QPoint(0, 0));
        menu.hide();
    }
    EXPECT_EQ(menu.updates, 2);
}

TEST(ViewLayoutHelpers, EmbeddedViewsKeepTheirMargins) {
    for (const bool top : {true, false}) {
        SCOPED_TRACE(top);
        QWidget container;
        container.resize(400, 300);
        auto *view = new QWidget;
        view->setMinimumSize(200, 100);
        embedViewWithMargins(view, &container, top);
        container.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&container));
        EXPECT_EQ(view->parentWidget(), &container);
        EXPECT_EQ(view->y(), top ? 12 : 0);
        EXPECT_EQ(view->x(), (400 - view->width()) / 2); // centred across
        EXPECT_GE(container.minimumSizeHint().width(), view->width() + 40);
        EXPECT_GE(container.minimumSizeHint().height(), view->height() + 20 + (top ? 12 : 0));
    }
}

TEST(ViewLayoutHelpers, RightToLeftLayoutsMoveButtonImagesToTheRight) {
    QWidget view;
    auto *titled = new QPushButton(QIcon(), QStringLiteral("Apply"), &view);
    auto *imageOnly = new QToolButton(&view);
    imageOnly->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto *box = new QWidget(&view);
    auto *nested = new QPushButton(QStringLiteral("Nested"), box);

    updateButtonImagePositionsRecursive(&view, true);
    EXPECT_EQ(buttonImagePosition(titled), ButtonImageLeft); // left to right: nothing changes

    view.setLayoutDirection(Qt::RightToLeft);
    ASSERT_TRUE(hasRtlLayout(&view));
    updateButtonImagePositions(&view);
    EXPECT_EQ(buttonImagePosition(titled), ButtonImageRight);
    EXPECT_EQ(buttonImagePosition(imageOnly), ButtonImageOnly);
    EXPECT_EQ(buttonImagePosition(nested), ButtonImageLeft); // not recursive
    updateButtonImagePositionsRecursive(&view, true);
    EXPECT_EQ(buttonImagePosition(nested), ButtonImageRight);
}

// The application's style hands out the overflow and clear pictures late, but
// they draw exactly what the style itself draws, at every size, state and direction.
TEST(DeferredIconStyle, LatePicturesDrawWhatTheStyleDraws) {
    DeferredIconStyle style;
    for (QStyle::StandardPixmap which : {QStyle::SP_ToolBarHorizontalExtensionButton,
                                         QStyle::SP_ToolBarVerticalExtensionButton, QStyle::SP_LineEditClearButton}) {
        for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            SCOPED_TRACE(testing::Message() << "picture " << int(which) << " direction " << int(direction));
            QStyleOption option;
            option.direction = direction;
            const QIcon late = style.standardIcon(which, &option);
            const QIcon own = style.baseStyle()->standardIcon(which, &option);
            EXPECT_FALSE(late.isNull());
            EXPECT_EQ(late.availableSizes(), own.availableSizes());
            for (int side : {5, 8, 10, 16, 24, 32, 48}) {
                for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
                    const QSize size(side, side);
                    EXPECT_EQ(late.actualSize(size, mode), own.actualSize(size, mode)) << side;
                    EXPECT_EQ(late.pixmap(size, mode).toImage(), own.pixmap(size, mode).toImage())
                        << side << " mode " << int(mode);
                }
            }
        }
    }
    // Other pictures come from the style unchanged.
    EXPECT_EQ(style.standardIcon(QStyle::SP_ArrowUp).pixmap(16).toImage(),
              style.baseStyle()->standardIcon(QStyle::SP_ArrowUp).pixmap(16).toImage());
}

namespace {

QPalette darkWindowPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2e));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x21));
    dark.setColor(QPalette::Button, QColor(0x2b, 0x2b, 0x2e));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, QColor(0xe8, 0xe8, 0xea));
    return dark;
}

// The largest difference in lightness from `window` among the pixels of a picture.
int strongestContrast(const QImage &image, const QColor &window) {
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            strongest =
                std::max(strongest, std::abs(QColor(image.pixel(x, y)).lightness() - window.lightness()));
    return strongest;
}

} // namespace

// On a dark window the base style draws the frames of check boxes and radio buttons a shade
// darker than the window, inside a field darker still: the box was all but invisible. Ours
// stand out from the window; a light palette is drawn exactly as the base style draws it.
TEST(DeferredIconStyle, CheckBoxAndRadioFramesStandOutOnADarkWindow) {
    DeferredIconStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    const QPalette dark = darkWindowPalette();
    for (QStyle::PrimitiveElement element : {QStyle::PE_IndicatorCheckBox, QStyle::PE_IndicatorRadioButton}) {
        for (QStyle::StateFlag checked : {QStyle::State_Off, QStyle::State_On}) {
            SCOPED_TRACE(testing::Message() << "element " << int(element) << " state " << int(checked));
            auto draw = [&](const QStyle *drawing, const QPalette &palette) {
                QStyleOptionButton option;
                option.rect = QRect(2, 2, 16, 16);
                option.palette = palette;
                option.state = QStyle::State_Enabled | checked;
                QImage image(20, 20, QImage::Format_RGB32);
                image.fill(palette.color(QPalette::Window));
                QPainter painter(&image);
                drawing->drawPrimitive(element, &option, &painter);
                return image;
            };
            const QColor window = dark.color(QPalette::Window);
            // The frame alone: the check mark, when there is one, is light in both.
            const QImage own = draw(style.baseStyle(), dark).copy(0, 0, 20, 5);
            const QImage ours = draw(&style, dark).copy(0, 0, 20, 5);
            EXPECT_LT(strongestContrast(own, window), 30);
            EXPECT_GE(strongestContrast(ours, window), 45); // the light palette's frames differ by about 50
            EXPECT_EQ(draw(&style, QPalette(Qt::white)), draw(style.baseStyle(), QPalette(Qt::white)));
        }
    }
}

// A slider's track (the part past the handle) and its tick marks were drawn a shade darker
// than a dark window: the preferences' delay slider showed a handle on nothing. Ours stand
// out as on a light window; a light palette is drawn exactly as the base style draws it.
TEST(DeferredIconStyle, SliderTracksStandOutOnADarkWindow) {
    DeferredIconStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    const QPalette dark = darkWindowPalette();
    auto draw = [&](const QStyle *drawing, const QPalette &palette) {
        QStyleOptionSlider option;
        option.rect = QRect(0, 0, 200, 30);
        option.palette = palette;
        option.state = QStyle::State_Enabled | QStyle::State_Horizontal;
        option.orientation = Qt::Horizontal;
        option.minimum = 0;
        option.maximum = 10;
        option.sliderPosition = option.sliderValue = 2;
        option.tickPosition = QSlider::TicksBelow;
        option.tickInterval = 2;
        option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderTickmarks | QStyle::SC_SliderHandle;
        QImage image(200, 30, QImage::Format_RGB32);
        image.fill(palette.color(QPalette::Window));
        QPainter painter(&image);
        drawing->drawComplexControl(QStyle::CC_Slider, &option, &painter);
        return image;
    };
    const QColor window = dark.color(QPalette::Window);
    // Right of the handle: the empty track and the tick marks below it.
    const QImage own = draw(style.baseStyle(), dark).copy(120, 0, 80, 30);
    const QImage ours = draw(&style, dark).copy(120, 0, 80, 30);
    EXPECT_LT(strongestContrast(own, window), 30);
    EXPECT_GE(strongestContrast(ours, window), 45);
    EXPECT_EQ(draw(&style, QPalette(Qt::white)), draw(style.baseStyle(), QPalette(Qt::white)));
}

// The tool bar's overflow arrows take the button text colour under a dark palette; their
// fixed dark grey was lost on a dark bar. Disabled arrows take the disabled text colour.
TEST(DeferredIconStyle, OverflowArrowsTakeTheButtonTextColourUnderADarkPalette) {
    DeferredIconStyle style;
    const QPalette before = QGuiApplication::palette();
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    QPalette dark = darkWindowPalette();
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x7a, 0x7a, 0x80));
    QApplication::setPalette(dark);
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
        SCOPED_TRACE(int(mode));
        const QColor expected =
            dark.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText);
        const QImage arrows =
            style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(16, mode).toImage();
        int opaque = 0;
        for (int y = 0; y < arrows.height(); ++y)
            for (int x = 0; x < arrows.width(); ++x) {
                const QColor pixel = arrows.pixelColor(x, y);
                if (pixel.alpha() < 255)
                    continue;
                ++opaque;
                EXPECT_EQ(pixel.rgb(), expected.rgb()) << x << "," << y;
            }
        EXPECT_GT(opaque, 4);
    }
}

// Our window symbols are drawn in a dark slate ink that all but vanished on a dark window: under a
// dark palette they stand out from it as a symbol should, their blue accents kept; under a light
// palette they are drawn as their files draw them.
TEST(WindowImages, SymbolsStandOutOnADarkWindow) {
    const QPalette before = QGuiApplication::palette();
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    const QPalette dark = darkWindowPalette();
    const QColor window = dark.color(QPalette::Window), accent(0x1e, 0x88, 0xe5);
    // The symbol as it shows on the window.
    auto shown = [&window](const QString &name) {
        QImage image(32, 32, QImage::Format_RGB32);
        image.fill(window);
        QPainter painter(&image);
        windowImage(name).paint(&painter, image.rect());
        return image;
    };
    for (const char *symbol : {"outline_hierarchy", "left_sidebar", "save", "note"}) {
        const QString name = QString::fromLatin1(symbol);
        SCOPED_TRACE(symbol);
        QApplication::setPalette(QPalette(QColor(0xef, 0xef, 0xf1)));
        EXPECT_EQ(
            windowImage(name).pixmap(QSize(32, 32), 1.0).toImage().convertToFormat(QImage::Format_ARGB32),
            ResourceImages::imageNamed(name, QSize(32, 32)).convertToFormat(QImage::Format_ARGB32));
        const int accentOnLight = test::countPixelsNear(shown(name), QRect(0, 0, 32, 32), accent, 30);
        QApplication::setPalette(dark);
        const QImage onDark = shown(name);
        EXPECT_GE(test::strongestContrastIn(onDark, onDark.rect(), window), 3.0);
        EXPECT_EQ(test::countPixelsNear(onDark, onDark.rect(), accent, 30), accentOnLight);
    }
}

// The main window's tool bar background, drawn strip by strip, has the pixels the
// base style draws in one go: at widths around a strip's, shifted as in a window,
// at two pixel densities, with and without a clip of the painter's own, which it
// leaves as it found it.
TEST(DeferredIconStyle, ToolBarBackgroundInStripsDrawsWhatTheStyleDraws) {
    DeferredIconStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    QMainWindow window;
    auto *bar = new QToolBar(&window);
    window.addToolBar(bar);
    for (auto [ratio, shift] :
         {std::pair{1.0, QPoint()}, std::pair{1.0, QPoint(7, 19)}, std::pair{2.0, QPoint()}}) {
        for (int width : {1, 31, 32, 63, 64, 65, 129, 800, 1001}) {
            for (bool clipped : {false, true}) {
                SCOPED_TRACE(testing::Message() << "ratio " << ratio << " shift " << shift.x() << " width "
                                                << width << " clipped " << clipped);
                QStyleOptionToolBar option;
                option.initFrom(bar);
                option.rect = QRect(3, 2, width, 40);
                option.state |= QStyle::State_Horizontal;
                option.toolBarArea = Qt::TopToolBarArea;
                option.positionOfLine = QStyleOptionToolBar::OnlyOne;
                auto draw = [&](const QStyle *drawing) {
                    QImage image(QSize(width + 6 + shift.x(), 44 + shift.y()) * ratio,
                                 QImage::Format_ARGB32_Premultiplied);
                    image.setDevicePixelRatio(ratio);
                    image.fill(Qt::transparent);
                    QPainter painter(&image);
                    painter.translate(shift);
                    if (clipped)
                        painter.setClipRect(QRect(5, 0, width / 2 + 1, 30));
                    drawing->drawControl(QStyle::CE_ToolBar, &option, &painter, bar);
                    EXPECT_EQ(painter.hasClipping(), clipped);
                    if (clipped)
                        EXPECT_EQ(painter.clipBoundingRect(), QRectF(5, 0, width / 2 + 1, 30));
                    return image;
                };
                const QImage own = draw(style.baseStyle());
                if (!clipped)
                    EXPECT_NE(own.pixel((QPoint(3, 20) + shift) * ratio), 0u); // the style drew a background
                EXPECT_EQ(draw(&style), own);
            }
        }
    }
}

TEST(ActionRouterPass, AValidationPassReadsTheChainOnceAndTheNextPassReadsItAfresh) {
    Responder first, second;
    first.answers = {"cut"};
    first.enabled = {"cut"};
    second.answers = {"cut", "copy"};
    second.enabled = {"copy"};
    QList<ActionResponder *> links{&first};
    int reads = 0;
    ActionRouter router([&] {
        ++reads;
        return links;
    });
    QMenu menu;
    QAction *cut = addMenuAction(&menu, QStringLiteral("Cut"), QStringLiteral("cut"));
    QAction *copy = addMenuAction(&menu, QStringLiteral("Copy"), QStringLiteral("copy"));
    QMenu other;
    QAction *otherCopy = addMenuAction(&other, QStringLiteral("Copy"), QStringLiteral("copy"));
    router.attachMenu(&menu);
    router.attachMenu(&other);

    router.validateAll();
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(cut->isEnabled());
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_FALSE(otherCopy->isEnabled());

    // The chain changed between passes: the next pass, a menu about to open and a sent
    // command all see the new one.
    links = {&second};
    router.validateAll();
    EXPECT_FALSE(cut->isEnabled());
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_TRUE(otherCopy->isEnabled());
    links = {&first};
    emit other.aboutToShow();
    EXPECT_FALSE(otherCopy->isEnabled());
    const int before = reads;
    EXPECT_TRUE(router.sendAction(QStringLiteral("cut")));
    EXPECT_GT(reads, before);
    EXPECT_EQ(first.performed, QStringList{"cut"});
}

// A pass validates the items a menu has now: one added, renamed or replaced since the last pass,
// also at the place of a removed one, is validated by its own command.
TEST(ActionRouterPass, ItemsAddedRenamedOrReplacedSinceTheLastPassAreValidatedByTheirCommand) {
    Responder responder;
    responder.answers = {"cut", "copy", "paste"};
    responder.enabled = {"copy", "paste"};
    ActionRouter router([&] { return QList<ActionResponder *>{&responder}; });
    QMenu menu;
    QAction *first = addMenuAction(&menu, QStringLiteral("Cut"), QStringLiteral("cut"));
    router.attachMenu(&menu);
    router.validateAll();
    EXPECT_FALSE(first->isEnabled());

    QAction *added = addMenuAction(&menu, QStringLiteral("Copy"), QStringLiteral("copy"));
    added->setEnabled(false);
    router.validateAll();
    EXPECT_TRUE(added->isEnabled());

    setMenuAction(first, QStringLiteral("paste"));
    router.validateAll();
    EXPECT_TRUE(first->isEnabled());

    // A new item in the place of a removed one, without a command of its own.
    delete first;
    QAction *plain = new QAction(QStringLiteral("Plain"), &menu);
    menu.insertAction(added, plain);
    responder.enabled = {};
    router.validateAll();
    EXPECT_TRUE(plain->isEnabled()) << "an item without a command is left as it is";
    EXPECT_FALSE(added->isEnabled());
}

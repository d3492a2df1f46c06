#include "panels/icons/icon_picker_panel.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <optional>

#include "canvas/mind_map_editor.h"
#include "model/custom_image_store.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/image_utilities.h"
#include "model/mind_map.h"
#include "model/node_icon.h"
#include "panels/icons/icon_browsers.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "window/kit/segmented_control.h"
#include "window/kit/window_images.h"
#include "window/shell/editor_window_controller.h"

namespace quorvix {

// ---- the window's icon commands -------------------------------------------

MindMap *WindowIconCommands::mindMap() const {
    return m_window ? m_window->getActiveMindMap() : nullptr;
}

void WindowIconCommands::focusCanvas() {
    if (m_window)
        m_window->focusEditor();
}

namespace {

// Says over the editor that an icon did not reach the map's pictures: the system's reason when its
// own file cannot be read, that it is damaged when its file no longer holds the picture its key
// names, else that the map's pictures could not take it.
void showIconNotStored(const QString &iconFile, const QString &key = QString()) {
    QString reason = localizedString(QStringLiteral("icon_picker_icon_not_stored_reason"));
    QFile file(iconFile);
    if (!iconFile.isEmpty()) {
        if (!file.open(QIODevice::ReadOnly))
            reason = file.errorString();
        else if (const QString stem = safeImageFileStem(key);
                 isContentKey(stem) && sha1Hex(file.readAll()) != stem)
            reason = localizedString(QStringLiteral("icon_picker_icon_damaged_reason"));
    }
    FeedbackCenter::feedbackCenter().showEditorNotification(
        localizedString(QStringLiteral("icon_picker_icon_not_added_error")), reason, FeedbackStateError);
}

// Copies a custom icon's picture into the map's store; answers its key, or
// empty (and says so) when it could not be copied.
QString copyCustomIconIntoMap(MindMap *map, const QString &name) {
    const QString key = name.mid(CustomIconNamePrefix.size());
    const std::shared_ptr<CustomImageStore> icons = CustomImageStore::customIconStore();
    if (!map->imageStore() || !icons || !map->imageStore()->copyImage(key, icons.get())) {
        showIconNotStored(icons ? icons->customImageFilePath(key) : QString(), key);
        return QString();
    }
    return key;
}

} // namespace

void WindowIconCommands::iconPickerIconPicked(const QString &name, bool addAsImage) {
    MindMap *map = mindMap();
    if (map) {
        if (addAsImage) {
            addIconAsCustomImage(name);
        } else if (CustomIcon::isCustomIconImageName(name)) {
            // A custom icon the map's store cannot hold is not set.
            if (!copyCustomIconIntoMap(map, name).isEmpty())
                map->selectIcon(name, NoIconCustomScale);
        } else {
            map->selectIcon(name, NoIconCustomScale);
        }
    }
    focusCanvas();
}

void WindowIconCommands::addIconAsCustomImage(const QString &name) {
    MindMap *map = mindMap();
    if (!map || name.isEmpty())
        return;
    const QString key = CustomIcon::isCustomIconImageName(name) ? copyCustomIconIntoMap(map, name)
                                                                : StockIconHashPrefix + name;
    if (key.isEmpty())
        return;
    map->addCustomImageWithHash(key, QString(), QString(), 1.2, nullptr);
}

void WindowIconCommands::addIconFromImage(const QImage &image, double customScale) {
    MindMap *map = mindMap();
    if (map && !image.isNull() && map->imageStore()) {
        const QString key = map->imageStore()->importImage(image, IconImageSizeLimit);
        if (!key.isEmpty())
            map->selectIcon(CustomIconNamePrefix + key, customScale);
        else
            showIconNotStored(QString());
    }
    focusCanvas();
}

// ---- the panel ------------------------------------------------------------

EmbeddedIconPickerController::EmbeddedIconPickerController(EditorWindowController *window)
    : m_window(window), m_commands(std::make_unique<WindowIconCommands>(window)) {
    m_delegate = m_commands.get();
    if (window && window->mindMapView())
        window->mindMapView()->setMindMapChangedListener(this);
}

EmbeddedIconPickerController::EmbeddedIconPickerController(IconPickerPanelDelegate *delegate)
    : m_delegate(delegate) {}

EmbeddedIconPickerController::~EmbeddedIconPickerController() {
    if (m_window && m_window->mindMapView() && m_window->mindMapView()->mindMapChangedListener() == this)
        m_window->mindMapView()->setMindMapChangedListener(nullptr);
    // The browsers take their grids with them; the pages may already be gone.
    m_historyIconPicker.reset();
    m_stockIconPicker.reset();
    m_emojiIconPicker.reset();
    m_customIconPicker.reset();
    m_strip.reset();
    if (m_view && !m_view->parent())
        delete m_view.data();
}

QString EmbeddedIconPickerController::pageIdentifier(int page) {
    switch (page) {
    case HistoryPage:
        return QStringLiteral("history");
    case StockPage:
        return QStringLiteral("stock");
    case EmojiPage:
        return QStringLiteral("emoji");
    case CustomPage:
        return QStringLiteral("custom");
    default:
        return QString();
    }
}

QWidget *EmbeddedIconPickerController::view() {
    if (!m_view)
        loadView();
    return m_view;
}

IconBrowserViewController *EmbeddedIconPickerController::builtBrowser(int page) const {
    switch (page) {
    case HistoryPage:
        return m_historyIconPicker.get();
    case StockPage:
        return m_stockIconPicker.get();
    case EmojiPage:
        return m_emojiIconPicker.get();
    case CustomPage:
        return m_customIconPicker.get();
    default:
        return nullptr;
    }
}

IconBrowserViewController *EmbeddedIconPickerController::browser(int page) const {
    return const_cast<EmbeddedIconPickerController *>(this)->ensurePage(page);
}

IconBrowserViewController *EmbeddedIconPickerController::ensurePage(int page) {
    if (page < HistoryPage || page > CustomPage)
        return nullptr;
    view();
    if (IconBrowserViewController *built = builtBrowser(page))
        return built;
    // Each page's grid, strip and list are made when the page first shows:
    // opening the tab pays for one page, not four.
    // A page built to show in a shown tab: the threads that scale its
    // first pictures wake while it is made, ready to take them.
    std::optional<IconScalingWakeUp> scalingWakeUp;
    if (m_view->isVisible())
        scalingWakeUp.emplace();
    IconBrowserViewController *picker = nullptr;
    QWidget *pageView = m_tabs->widget(page);
    switch (page) {
    case HistoryPage:
        m_historyIconPicker = std::make_unique<IconHistoryViewController>(this, pageView);
        picker = m_historyIconPicker.get();
        break;
    case StockPage:
        m_stockIconPicker = std::make_unique<StockIconViewController>(this, pageView);
        picker = m_stockIconPicker.get();
        break;
    case EmojiPage:
        m_emojiIconPicker = std::make_unique<EmojiIconViewController>(this, pageView);
        picker = m_emojiIconPicker.get();
        break;
    default:
        m_customIconPicker = std::make_unique<CustomIconViewController>(this, pageView);
        picker = m_customIconPicker.get();
        break;
    }
    picker->insertInTabView(pageView, 0, 0);
    // The one strip above the pages: it answers to the page once it shows.
    picker->useSharedToolbar(m_strip.get(), false);
    picker->setEnabled(m_browsersEnabled);
    // The history lists the icons of the map the window shows.
    if (page == HistoryPage && !m_hidden && m_window)
        m_historyIconPicker->mindMapChanged(m_window->getActiveMindMap());
    // A page built to show in a shown tab: its first pictures are decoded
    // while the page is put up.
    if (scalingWakeUp)
        picker->browserView()->decodeAhead(m_tabs->size());
    return picker;
}

void EmbeddedIconPickerController::loadView() {
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("EmbeddedIconPickerPanel"));
    auto *layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(4);

    m_tabSegments = new SegmentedControl(m_view);
    m_tabSegments->setSegmentCount(4);
    m_tabSegments->setTrackingMode(SegmentedControl::TrackingSelectOne);
    m_tabSegments->setRefusesFirstResponder(true);
    struct SegmentSpec {
        const char *image;
        const char *symbol;
        const char *toolTip;
    };
    static const SegmentSpec specs[4] = {
        {"clock", "clock", "icon_picker_history_tab"},
        {"stock_icons", nullptr, "icon_picker_stock_icons_tab"},
        {"stock_icon_smiley", "smiley", "icon_picker_emoji_icons_tab"},
        {"picture", "photo", "icon_picker_my_icons_tab"},
    };
    for (int segment = 0; segment < 4; ++segment) {
        const SegmentSpec &spec = specs[segment];
        m_tabSegments->setLabel(segment, QString());
        m_tabSegments->setImage(segment,
                                windowImage(QString::fromLatin1(spec.image),
                                            spec.symbol ? QString::fromLatin1(spec.symbol) : QString()));
        m_tabSegments->setToolTip(segment, localizedString(QString::fromLatin1(spec.toolTip)));
        if (QWidget *button = m_tabSegments->segmentButton(segment))
            button->setFixedWidth(32);
    }
    m_tabSegments->sizeToFit();
    auto *segmentRow = new QHBoxLayout;
    segmentRow->addStretch(1);
    segmentRow->addWidget(m_tabSegments);
    segmentRow->addStretch(1);
    layout->addLayout(segmentRow);

    // One strip for every page: built with the tab, not with each page.
    m_strip = std::make_unique<IconPickerToolbarController>();
    layout->addWidget(m_strip->view());

    m_tabs = new QStackedWidget(m_view);
    layout->addWidget(m_tabs, 1);

    // Empty pages; each gets its grid when it first shows.
    for (int page = 0; page < 4; ++page) {
        auto *pageView = new QWidget(m_tabs);
        pageView->setObjectName(pageIdentifier(page));
        // Opaque: what lies below a page shown is never painted for it.
        pageView->setAutoFillBackground(true);
        auto *pageLayout = new QVBoxLayout(pageView);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pageLayout->setSpacing(0);
        m_tabs->addWidget(pageView);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 0, 6, 0);
    m_clearButton = new QPushButton(localizedString(QStringLiteral("action_remove_icon")), m_view);
    m_addIconFromFileButton =
        new QPushButton(windowImage(QStringLiteral("picture"), QStringLiteral("photo")), QString(), m_view);
    m_addIconFromFileButton->setToolTip(
        localizedString(QStringLiteral("icon_dialog_add_icon_from_file_hint")));
    buttons->addWidget(m_clearButton);
    buttons->addStretch(1);
    buttons->addWidget(m_addIconFromFileButton);
    layout->addLayout(buttons);
    m_clearButton->setEnabled(m_enabled);
    m_addIconFromFileButton->setEnabled(m_enabled);

    connect(m_tabSegments, &SegmentedControl::clicked, this, [this] { tabSegmentClicked(); });
    connect(m_clearButton, &QPushButton::clicked, this, [this] { clearButtonClicked(); });
    connect(m_addIconFromFileButton, &QPushButton::clicked, this, [this] { addIconFromFile(); });

    // The page shown last, or the stock icons.
    const QString stored = UserDefaults::standardUserDefaults().stringForKey(IconPickerSelectedTabKey);
    int page = StockPage;
    for (int candidate = 0; candidate < 4; ++candidate)
        if (!stored.isEmpty() && pageIdentifier(candidate) == stored)
            page = candidate;
    m_tabSegments->setSelectedSegment(page);
    ensurePage(page)->useSharedToolbar(m_strip.get(), true);
    m_tabs->setCurrentIndex(page);
}

void EmbeddedIconPickerController::tabSegmentClicked() {
    const int segment = m_tabSegments->selectedSegment();
    if (segment >= 0)
        selectPage(segment);
}

void EmbeddedIconPickerController::selectPage(int page) {
    view();
    if (page < 0 || page >= m_tabs->count())
        return;
    m_tabSegments->setSelectedSegment(page);
    // Each part of the strip shown or hidden and the page shown would lay the
    // whole panel out again at once; its layout waits until all changed, and
    // then lays it out once.
    QLayout *layout = m_view->isVisible() ? m_view->layout() : nullptr;
    const bool deferLayout = layout && layout->isEnabled();
    if (deferLayout)
        layout->setEnabled(false);
    // The page is filled before it shows: one layout, not one per part.
    ensurePage(page)->useSharedToolbar(m_strip.get(), true);
    if (m_tabs->currentIndex() != page)
        m_tabs->setCurrentIndex(page);
    if (deferLayout) {
        layout->setEnabled(true);
        layout->activate();
    }
    UserDefaults::standardUserDefaults().setString(IconPickerSelectedTabKey, pageIdentifier(page));
}

int EmbeddedIconPickerController::selectedPage() const {
    return m_tabs ? m_tabs->currentIndex() : -1;
}

void EmbeddedIconPickerController::setEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (m_clearButton)
        m_clearButton->setEnabled(enabled);
    if (m_addIconFromFileButton)
        m_addIconFromFileButton->setEnabled(enabled);
    m_browsersEnabled = enabled;
    for (int page = 0; page < 4; ++page)
        if (IconBrowserViewController *picker = builtBrowser(page))
            picker->setEnabled(enabled);
}

void EmbeddedIconPickerController::passivateBrowsers() {
    for (int page = 0; page < 4; ++page)
        if (IconBrowserViewController *picker = builtBrowser(page))
            picker->passivateBrowser();
}

void EmbeddedIconPickerController::mindMapChanged(MindMap *map) {
    if (!m_hidden && m_historyIconPicker)
        m_historyIconPicker->mindMapChanged(map);
}

void EmbeddedIconPickerController::stockIconSelected(const QString &name) {
    if (m_enabled && m_delegate)
        m_delegate->iconPickerIconPicked(name, false);
}

void EmbeddedIconPickerController::customIconSelected(const QImage &image, double customScale) {
    if (m_enabled && m_delegate)
        m_delegate->addIconFromImage(image, customScale);
}

void EmbeddedIconPickerController::clearButtonClicked() {
    if (m_enabled && m_delegate)
        m_delegate->iconPickerIconPicked(QString(), false);
}

void EmbeddedIconPickerController::addIconFromFile() {
    QString path;
    if (m_filePicker) {
        path = m_filePicker();
    } else {
        const QList<QUrl> chosen =
            askForPictureFiles(m_view ? m_view->window() : nullptr, "image_drop_handler_add_as_icon", false);
        if (!chosen.isEmpty())
            path = chosen.first().toLocalFile();
    }
    if (path.isEmpty())
        return;
    // Outside input: decoded under the program's limits.
    const QImage image = decodeImageFile(path);
    if (!image.isNull() && m_delegate)
        m_delegate->addIconFromImage(image, NoIconCustomScale);
}

} // namespace quorvix

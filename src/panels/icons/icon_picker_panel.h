#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

#include "canvas/mind_map_viewer.h"
#include "model/icon_provider.h"
#include "window/shell/inspector_panel.h"

class QPushButton;
class QStackedWidget;
class QWidget;

namespace quorvix {

class CustomIconViewController;
class EditorWindowController;
class EmojiIconViewController;
class IconBrowserViewController;
class IconHistoryViewController;
class IconPickerToolbarController;
class SegmentedControl;
class StockIconViewController;

inline const QString IconPickerSelectedTabKey = QStringLiteral("iconPicker.SelectedTabIdent");

// What the icon panel asks of its host, the editor window: set or remove the
// named icon (the empty name removes it), or make a picture the icon.
class IconPickerPanelDelegate {
public:
    virtual ~IconPickerPanelDelegate() = default;
    virtual void iconPickerIconPicked(const QString &name, bool addAsImage) = 0;
    virtual void addIconFromImage(const QImage &image, double customScale) = 0;
};

// The window's icon commands: applied to the selected topics of the window's
// map, the canvas taking the keyboard back afterwards.
class WindowIconCommands : public IconPickerPanelDelegate {
public:
    explicit WindowIconCommands(EditorWindowController *window) : m_window(window) {}

    void iconPickerIconPicked(const QString &name, bool addAsImage) override;
    void addIconFromImage(const QImage &image, double customScale) override;
    // The icon as a picture on the selected topic, at scale 1.2: a stock icon
    // by its ".icon:" key, a custom icon copied into the map's store.
    void addIconAsCustomImage(const QString &name);

private:
    MindMap *mindMap() const;
    void focusCanvas();

    EditorWindowController *m_window;
};

// The content of the Icon tab: four pages (recently used with the map's own
// icons, stock icons, emoji, the user's icons) switched by a row of image
// segments, each page a toolbar strip over a browser; a button removing the
// icon and one making a picture file the icon. Every pick goes to the
// delegate, and only while the panel is enabled.
class EmbeddedIconPickerController : public QObject,
                                     public InspectorPanel,
                                     public IconSelectorTarget,
                                     public MindMapChangedListener {
    Q_OBJECT
public:
    enum Page { HistoryPage = 0, StockPage = 1, EmojiPage = 2, CustomPage = 3 };
    // Answers the chosen picture file (the open panel; tests replace it).
    using FilePicker = std::function<QString()>;

    // With a window, the window's icon commands are the delegate and the
    // panel follows the window's canvas.
    explicit EmbeddedIconPickerController(EditorWindowController *window);
    EmbeddedIconPickerController(IconPickerPanelDelegate *delegate);
    ~EmbeddedIconPickerController() override;

    // InspectorPanel
    QWidget *view() override;
    void setHidden(bool hidden) override { m_hidden = hidden; }
    void setEnabled(bool enabled) override;
    void mindMapChanged(MindMap *map) override;
    void windowWillClose() override { passivateBrowsers(); }

    bool enabled() const { return m_enabled; }
    bool hidden() const { return m_hidden; }
    void passivateBrowsers();

    // IconSelectorTarget
    void stockIconSelected(const QString &name) override;
    void customIconSelected(const QImage &image, double customScale) override;

    void tabSegmentClicked();
    void clearButtonClicked();
    void addIconFromFile();
    // Shows a page (and stores its identifier).
    void selectPage(int page);
    int selectedPage() const;
    static QString pageIdentifier(int page);

    IconPickerPanelDelegate *delegate() const { return m_delegate; }
    void setDelegate(IconPickerPanelDelegate *delegate) { m_delegate = delegate; }
    void setFilePicker(FilePicker picker) { m_filePicker = std::move(picker); }

    SegmentedControl *tabSegments() const { return m_tabSegments; }
    // The strip above the pages, answering to the page that shows.
    IconPickerToolbarController *strip() const { return m_strip.get(); }
    QStackedWidget *tabs() const { return m_tabs; }
    QPushButton *clearButton() const { return m_clearButton; }
    QPushButton *addIconFromFileButton() const { return m_addIconFromFileButton; }
    // A page is built when it first shows; asking for its browser builds it.
    IconHistoryViewController *historyIconPicker() const { return built(HistoryPage, m_historyIconPicker); }
    StockIconViewController *stockIconPicker() const { return built(StockPage, m_stockIconPicker); }
    EmojiIconViewController *emojiIconPicker() const { return built(EmojiPage, m_emojiIconPicker); }
    CustomIconViewController *customIconPicker() const { return built(CustomPage, m_customIconPicker); }
    IconBrowserViewController *browser(int page) const;
    // The page's browser when the page was built, else null (builds nothing).
    IconBrowserViewController *builtBrowser(int page) const;

private:
    void loadView();
    IconBrowserViewController *ensurePage(int page);
    // A page's browser, the page built first.
    template <class Browser> Browser *built(Page page, const std::unique_ptr<Browser> &pageBrowser) const {
        browser(page);
        return pageBrowser.get();
    }

    EditorWindowController *m_window = nullptr;
    std::unique_ptr<WindowIconCommands> m_commands;
    IconPickerPanelDelegate *m_delegate = nullptr;
    QPointer<QWidget> m_view;
    SegmentedControl *m_tabSegments = nullptr;
    QStackedWidget *m_tabs = nullptr;
    QPushButton *m_clearButton = nullptr;
    QPushButton *m_addIconFromFileButton = nullptr;
    // Declared before the browsers: they let go of it when they go.
    std::unique_ptr<IconPickerToolbarController> m_strip;
    std::unique_ptr<IconHistoryViewController> m_historyIconPicker;
    std::unique_ptr<StockIconViewController> m_stockIconPicker;
    std::unique_ptr<EmojiIconViewController> m_emojiIconPicker;
    std::unique_ptr<CustomIconViewController> m_customIconPicker;
    FilePicker m_filePicker;
    bool m_enabled = false;
    bool m_hidden = false;
    // What pages built later start with: enabled until the panel is first switched.
    bool m_browsersEnabled = true;
};

} // namespace quorvix

#pragma once

#include <QStringList>

#include <functional>
#include <memory>

#include "model/icon_history_store.h"
#include "model/icon_provider.h"
#include "panels/icons/icon_browser.h"

namespace quorvix {

class CustomImageStore;
class MindMap;

inline const QString StockIconDragType = QStringLiteral("com.fenwrightlabs.StockIconDragDropData");
inline const QString CustomIconDragType = QStringLiteral("com.fenwrightlabs.CustomIconDragDropData");
inline const QString EmojiIconDragType = QStringLiteral("com.fenwrightlabs.EmojiIconDragDropData");
// Asks for picture files of the kinds the program reads (one, or any number with `several`), with
// the open panel titled by `titleKey`; answers none when the user cancels.
QList<QUrl> askForPictureFiles(QWidget *window, const char *titleKey, bool several);

// At most this many emoji are taken from one drop of text.
inline constexpr int MaximumDroppedEmojis = 64;

// The stock icons in the user's order; reordered by dragging while editing.
class StockIconViewController : public IconBrowserViewController {
    Q_OBJECT
public:
    explicit StockIconViewController(IconSelectorTarget *delegate, QWidget *gridParent = nullptr);
    void configureToolbar(IconPickerToolbarController *toolbar) override;
    QString dragType() const override { return StockIconDragType; }
    Qt::DropAction validateDrop(const QMimeData *data, bool internal,
                                IconBrowserListView::DropProposal proposal) override;
    bool acceptDrop(const QMimeData *data, bool internal,
                    IconBrowserListView::DropProposal proposal) override;

protected:
    void selectionChanged(int row) override;
};

// The user's own icons from the custom icon store, in the order kept in
// "custom-icons-order.plist"; added from picture files, deleted, reordered.
class CustomIconViewController : public IconBrowserViewController {
    Q_OBJECT
public:
    // Answers the chosen picture files (the open panel; tests replace it).
    using FilePicker = std::function<QList<QUrl>()>;

    explicit CustomIconViewController(IconSelectorTarget *delegate, QWidget *gridParent = nullptr);
    void configureToolbar(IconPickerToolbarController *toolbar) override;
    void addIcon() override;
    void deleteIcon() override;
    QString dragType() const override { return CustomIconDragType; }
    Qt::DropAction validateDrop(const QMimeData *data, bool internal,
                                IconBrowserListView::DropProposal proposal) override;
    bool acceptDrop(const QMimeData *data, bool internal,
                    IconBrowserListView::DropProposal proposal) override;

    static QString orderFilePath();
    // Rebuilds the order from the file and the store and reloads the grid.
    void loadImageFiles();
    const QStringList &imageHashes() const { return m_imageHashes; }
    void setFilePicker(FilePicker picker) { m_filePicker = std::move(picker); }

protected:
    void selectionChanged(int row) override;

private:
    bool saveOrder();

    std::shared_ptr<CustomImageStore> m_images;
    QStringList m_imageHashes;
    FilePicker m_filePicker;
};

// The user's emoji; emoji dropped as text are added, the list is reordered
// and edited while editing.
class EmojiIconViewController : public IconBrowserViewController {
    Q_OBJECT
public:
    explicit EmojiIconViewController(IconSelectorTarget *delegate, QWidget *gridParent = nullptr);
    void configureToolbar(IconPickerToolbarController *toolbar) override;
    void addIcon() override;
    void deleteIcon() override;
    QString dragType() const override { return EmojiIconDragType; }
    Qt::DropAction validateDrop(const QMimeData *data, bool internal,
                                IconBrowserListView::DropProposal proposal) override;
    bool acceptDrop(const QMimeData *data, bool internal,
                    IconBrowserListView::DropProposal proposal) override;

    // The emoji of a dropped text, each a whole grapheme, at most
    // MaximumDroppedEmojis; anything else in the text is left out.
    static QStringList emojisInText(const QString &text);

protected:
    void selectionChanged(int row) override;
};

// Two sections: the recently used icons, then (behind a header) the icons
// the map on display already uses.
class IconHistoryViewController : public IconBrowserViewController, public IconSelectorTarget {
    Q_OBJECT
public:
    explicit IconHistoryViewController(IconSelectorTarget *delegate, QWidget *gridParent = nullptr);
    ~IconHistoryViewController() override;
    void configureToolbar(IconPickerToolbarController *toolbar) override;
    void passivateBrowser() override;

    // Lists the map's icons in section 1 (only while enabled).
    void mindMapChanged(MindMap *map);
    const QList<IconHistoryEntry> &mapIcons() const { return m_mapIcons; }
    // The grid row of section 1's header; the map's icons follow it.
    int headerRow() const;
    // The entry shown at a row; null for the header or outside.
    const IconHistoryEntry *entryAt(int row) const;

    void stockIconSelected(const QString &name) override;
    void customIconSelected(const QImage &image, double customScale) override;

protected:
    void selectionChanged(int row) override;

private:
    QList<IconHistoryEntry> m_mapIcons;
    std::unique_ptr<MapCustomIconProvider> m_scaledMapProvider;
    std::unique_ptr<MapCustomIconProvider> m_unscaledMapProvider;
};

} // namespace quorvix

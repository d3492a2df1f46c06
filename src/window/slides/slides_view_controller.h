#pragma once

#include <QAbstractListModel>
#include <QFrame>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "model/map_slides_listeners.h"
#include "window/kit/action_router.h"
#include "window/kit/toolbar_background.h"
#include "window/shell/inspector_panel.h"

class QDialog;

namespace quorvix {

class EditorWindowController;
class EditorWindowDocument;
class MapSlide;
class MapSlides;
class MindMap;
class SegmentedControlItem;
class SlidesViewController;

// The slide list: it takes drops only from itself and forgets the dragged
// slide when a drag ends, wherever it ended.
class SlidesListView : public QListView {
    Q_OBJECT
public:
    explicit SlidesListView(SlidesViewController *controller, QWidget *parent = nullptr);
    // The drop position of an event as the panel counts it: the row and whether the drop is onto it.
    void dropPosition(const QDropEvent *event, int *row, bool *onRow) const;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    SlidesViewController *m_controller;
};

// The Slides tab of the inspector: thumbnails of the map's slides with a
// toolbar and a context menu to take, retake, generate, delete, reorder,
// show and export slides; the window steps through the slides with it in the
// slide show. It is the delegate of its document's slide list. Thumbnails are
// made lazily, one per turn of the event loop.
class SlidesViewController : public QAbstractListModel,
                             public InspectorPanel,
                             public MapSlidesDelegate,
                             public ActionResponder {
    Q_OBJECT
public:
    static const QString PasteboardType; // "com.fenwrightlabs.SlidesEditorDragDropData"
    static constexpr int PreviewWidth = 192;
    static constexpr int PreviewHeight = 108;
    // Previews hold two pixels to the point, sharp on a screen of double density.
    static constexpr qreal PreviewPixelRatio = 2;
    static constexpr int SlideShowSegment = 3;
    using PanelRunner = std::function<int(QDialog *panel)>;

    explicit SlidesViewController(EditorWindowController *editor);
    ~SlidesViewController() override;

    MindMap *getMindMap() const;
    MapSlides *getSlides() const;
    SlidesListView *tableView() const { return m_tableView; }
    QPushButton *emptyListButton() const { return m_emptyListButton; }
    ToolbarBackground *toolbar() const { return m_toolbar; }
    SegmentedControlItem *slideShowSegmentedControlItem() const { return m_segments; }
    QMenu *contextMenu() const { return m_contextMenu; }
    QFrame *optionsPopover() const { return m_optionsPopover; }
    bool presentingSlides() const { return m_presentingSlides; }
    void setPresentingSlides(bool presenting);
    bool isReadOnly() const { return m_readOnly; }
    int dragSourceIndex() const { return m_dragSourceIndex; }
    void setDragSourceIndex(int index) { m_dragSourceIndex = index; }
    // Runs the export's save panel (tests answer it); the default runs it modally.
    void setPanelRunner(PanelRunner runner) { m_runner = std::move(runner); }

    // ---- InspectorPanel ----
    QWidget *view() override { return m_view; }
    void setReadOnly(bool readOnly) override { m_readOnly = readOnly; }
    void windowWillClose() override;
    QWidget *firstResponder() override;
    ActionResponder *focusedResponder() override;

    // ---- MapSlidesDelegate ----
    void slidesChanged(MapSlides *slides) override;

    int indexOfSelectedSlide() const;
    void selectSlideAtIndex(int index, bool syncEditor);
    void selectFirstSlide();
    void selectNextSlide();
    void selectPreviousSlide();
    void slideSelectedAtIndex(int index);
    int getInsertionIndex() const;
    QImage createPreview(MapSlide *slide) const;
    // The thumbnail of a slide of the map: the slide's folding applied, painted, the map's put back.
    static QImage createSlidePreview(MindMap *map, MapSlide *slide, bool suppressDimmed);
    void checkThumbnails();
    bool isThumbnailPending() const { return m_thumbnailTimer.isActive(); }
    static double getZoomFactor();
    static bool getScrollAnimated();
    static bool getSuppressDimmed();

    // ---- commands ----
    void addSlide();
    void retakeSlide();
    void addChildSequence();
    void addDefaultSlides();
    void deleteSlide();
    void deleteAllSlides();
    void moveSlideUp();
    void moveSlideDown();
    void refreshSlides();
    void exportSlides();
    void showSlideShowPreferences();
    // Writes every slide as "slide N.png" into a zip at the path; false, with nothing left at the path, on
    // failure.
    bool writeSlidesArchive(const QString &path, double scaleFactor, QString *failure);
    static bool writeSlidesArchive(MindMap *map, MapSlides *slides, const QString &path, double scaleFactor,
                                   bool suppressDimmed, QString *failure);
    // The export's file name from a storage title.
    static QString exportFileName(const QString &title);

    bool respondsToAction(const QString &action) const override;
    bool validateUserInterfaceItem(UIValidator &item) override;
    void performAction(const QString &action, qint64 tag, QAction *sender) override;
    void windowDidUpdate();

    // ---- the list's model ----
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    // The drop checks and the drop, in the panel's terms (row and whether onto it).
    bool validateDrop(int row, bool onRow) const;
    bool acceptDrop(int row, bool onRow);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupToolbar();
    void setupContextMenu();
    void layoutToolbar();
    void showWarning(const QString &key);
    // Records the slide list as it is now as one undo step of the map, named by the key;
    // withFolding: the map's hidden and collapsed topics too.
    void recordSlidesStep(const char *nameKey, bool withFolding = false);
    // Swaps the selected slide with the one `step` places away (−1 or 1), when there is one.
    void moveSelectedSlide(int step, const char *stepTitle);
    void reloadList();
    void reloadRow(int row);
    // The default slides of a central theme's branch, inserted from `index` on, which advances.
    void addDefaultSlidesForNode(class MindMapNode *root, int *index);
    // A slide shows the topics as the map shows them now, with its picture.
    void captureSlide(MapSlide *slide, const QList<class MindMapNode *> &topics);
    // Slides inserted by `insert` at the insertion point as one undo step named by the key; the
    // map's folding is put back afterwards and the first new slide is selected. The new slides'
    // pictures are made later, one per turn.
    void insertSlides(const char *stepKey, const std::function<void(int index)> &insert);
    bool sendChainAction(const QString &action);

    EditorWindowDocument *document() const;
    // Follows the window's document: its slide list gets this panel as delegate.
    void observeSlides();
    // Stops the thumbnail work and lets go of the slides and the toolbar's drop targets.
    void releaseSlides();

    EditorWindowController *m_editor;
    MapSlides *m_observedSlides = nullptr;
    QPointer<QWidget> m_view;
    QPointer<SlidesListView> m_tableView;
    QPointer<ToolbarBackground> m_toolbar;
    QPointer<QPushButton> m_emptyListButton;
    QPointer<QMenu> m_contextMenu;
    QPointer<QFrame> m_optionsPopover;
    SegmentedControlItem *m_segments = nullptr;
    QTimer m_thumbnailTimer;
    PanelRunner m_runner;
    int m_dragSourceIndex = -1;
    bool m_presentingSlides = false;
    bool m_readOnly = false;
};

} // namespace quorvix

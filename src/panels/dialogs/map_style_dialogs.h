#pragma once

#include <QAbstractListModel>
#include <QDialog>

#include <memory>

class QLabel;
class QListView;
class QPushButton;
class QTabWidget;

namespace quorvix {

class MindMap;
class NodeGroupStyle;
class NodeGroupStyleFrame;
class NodeGroupStylePresets;
class NodeStyleFrame;
class RelationStyleFrame;
class StylePreset;
class TextStyleFrame;

// The map's own default styles (topics, parent lines, cross links, labels) in
// four tabs. OK ends the run with 1000, closing the window any other way with
// -1000; Apply commits at once and leaves the dialog open. A commit that
// changes nothing records nothing.
class MapStyleController : public QDialog {
    Q_OBJECT
public:
    static constexpr int ResponseOK = 1000;
    static constexpr int ResponseClosed = -1000;

    explicit MapStyleController(QWidget *parent = nullptr);
    ~MapStyleController() override;
    static MapStyleController *initDefault(QWidget *parent = nullptr) { return new MapStyleController(parent); }

    // Runs the dialog for the map; true when it ended with OK.
    static bool editMindMapStyle(MindMap *map);

    void loadFromMindMap(MindMap *map);
    // One undo step named after the dialog when the map's style changes.
    void commitToMindMap(MindMap *map);

    void okButtonClicked() { done(ResponseOK); }
    void applyButtonClicked();
    void reject() override { done(ResponseClosed); }

    NodeStyleFrame *nodeStyleFrame() const { return m_nodeStyleFrame; }
    TextStyleFrame *textStyleFrame() const { return m_textStyleFrame; }
    RelationStyleFrame *parentStyleFrame() const { return m_parentStyleFrame; }
    RelationStyleFrame *crossLinkFrame() const { return m_crossLinkFrame; }
    QTabWidget *tabView() const { return m_tabView; }
    QLabel *infoLabel() const { return m_infoLabel; }
    QPushButton *applyButton() const { return m_applyButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *okButton() const { return m_okButton; }

private:
    MindMap *m_mindMap = nullptr;
    NodeStyleFrame *m_nodeStyleFrame;
    TextStyleFrame *m_textStyleFrame;
    RelationStyleFrame *m_parentStyleFrame;
    RelationStyleFrame *m_crossLinkFrame;
    QTabWidget *m_tabView;
    QLabel *m_infoLabel;
    QPushButton *m_applyButton;
    QPushButton *m_cancelButton;
    QPushButton *m_okButton;
};

// The group-border presets as a list for the preset grid: one row per preset,
// its picture as the decoration.
class GroupPresetListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit GroupPresetListModel(NodeGroupStylePresets *presets, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    StylePreset *presetAt(int row) const;
    // The presets and their pictures may have changed since: the list asks again.
    void reload();

private:
    NodeGroupStylePresets *m_presets;
};

// The style of a group border with the group-border presets beside it. OK ends
// the run with 1 and commits the frame into the caller's style; closing the
// window any other way ends it with -1001 and changes nothing.
class NodeGroupWindowController : public QDialog {
    Q_OBJECT
public:
    static constexpr int ResponseOK = 1;
    static constexpr int ResponseClosed = -1001;
    // The time a clicked preset stays selected.
    static constexpr int cClearSelectionDelayMs = 300;

    // Works on a copy of `style`; redraws every preset's picture.
    explicit NodeGroupWindowController(const NodeGroupStyle *style, QWidget *parent = nullptr);
    ~NodeGroupWindowController() override;

    // Runs the dialog; mode 0 adds a border, any other edits one. Only when the
    // user confirms is `style` changed.
    static bool editNodeGroupStyle(NodeGroupStyle *style, int mode);
    static QString titleForMode(int mode);

    void commitStyle(NodeGroupStyle *style);
    StylePreset *selectedPreset() const;

    void okButtonClicked() { done(ResponseOK); }
    void reject() override { done(ResponseClosed); }

    NodeGroupStyleFrame *styleFrame() const { return m_styleFrame; }
    QListView *collectionView() const { return m_collectionView; }
    QLabel *presetsLabel() const { return m_presetsLabel; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

private:
    void presetSelected();
    void delayedClearSelection();
    void buildBody();

    std::unique_ptr<NodeGroupStyle> m_style;
    QWidget *m_body;
    NodeGroupStylePresets *m_presets;
    NodeGroupStyleFrame *m_styleFrame;
    QWidget *m_framePlaceholder;
    QLabel *m_presetsLabel;
    QListView *m_collectionView;
    GroupPresetListModel *m_presetModel;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
};

} // namespace quorvix

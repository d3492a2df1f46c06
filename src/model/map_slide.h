#pragma once

#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace quorvix {

class MindMap;
class MindMapNode;

// One slide of a map's presentation. A slide copies nothing of the map: it remembers by GUID which
// topics it shows and which topics were folded away (collapsed or hidden) when it was taken, and can
// put the map back into that folding state. The search bar uses the same restore to undo the folding
// a filter does, and the slides panel to put back the folding its pictures and its undo steps change,
// over a capture that leaves the map as it is. Holds its map without owning it. Main thread only.
class MapSlide {
public:
    // Marks the given topics (and the lines, groups and contained elements among them) as
    // auto-focused before a slide is painted. The painting library installs its marker at start-up;
    // without one nothing is marked.
    using AutoFocusHandler = std::function<void(MindMap *map, const QList<MindMapNode *> &nodes)>;
    static void setAutoFocusHandler(AutoFocusHandler handler);
    static const AutoFocusHandler &autoFocusHandler();

    explicit MapSlide(MindMap *map);

    // Records the folding state of the whole map and, in the given order, the GUIDs of the slide's
    // topics. Without topics only the folding state is recorded.
    void captureState(const QList<MindMapNode *> &nodes = {});
    // The capture of one branch: a hidden topic is recorded as hidden, else a collapsed one as
    // collapsed (their branches are not entered), else each child is visited. Depth first, without
    // recursion, as every walk of a slide.
    void captureNodeState(MindMapNode *node);
    // Records the folding state without giving any topic a GUID (which would change the document):
    // a folded topic without one is remembered by reference, for as long as it is the map's, and by
    // its place in the map. Undo and Redo read the map anew, its topics new objects in the same
    // places: in a map read anew holding as many topics as were captured, such a topic is found by
    // its place.
    // Unlike captureState it records the whole tree, below folded topics too, and the restore then
    // puts back every topic: what a search unfolds (a fold or a hidden topic inside a folded branch)
    // comes back as it was.
    void captureFolding();
    // Applies the recorded folding state to every topic the walk reaches, in one map update.
    void restoreState();
    void restoreNodeState(MindMapNode *node);
    // Whether a capture now would record exactly the folding lists this slide holds. Walks the map
    // as the capture does but copies nothing and makes no GUID, so checking is cheap.
    bool foldingMatchesMap() const;

    // The slide's topics that still exist, in recorded order.
    QList<MindMapNode *> getNodes() const;
    // Drops from the three lists every GUID that names no topic of the map.
    void validate();
    // Replaces the three lists by copies of the given ones (the slides reader uses it, then validate).
    void setStateGuids(const QStringList &guids, const QStringList &collapsed, const QStringList &hidden);
    // Marks the slide's topics for painting; false when the slide has no topics left.
    bool updateAutoFocus();

    MindMap *mindMap() const { return m_mindMap; }
    const QImage &preview() const { return m_preview; }
    void setPreview(const QImage &preview) { m_preview = preview; }
    const QStringList &guids() const { return m_guids; }
    const QStringList &collapsed() const { return m_collapsed; }
    const QStringList &hidden() const { return m_hidden; }

private:
    bool nodeFoldingMatches(const std::shared_ptr<MindMapNode> &node, qsizetype &collapsedAt,
                            qsizetype &hiddenAt) const;
    // A folded topic without a GUID: the topic and its place in the walk of the whole map.
    struct UnnamedTopic {
        std::weak_ptr<MindMapNode> topic;
        qsizetype place;
    };
    // The folded topics without a GUID that captureFolding remembered, alive during a restore.
    struct UnnamedFolding {
        QList<std::shared_ptr<MindMapNode>> held;
        QSet<const MindMapNode *> collapsed;
        QSet<const MindMapNode *> hidden;
    };
    void forgetState();
    void captureFoldingOf(const std::shared_ptr<MindMapNode> &node);
    UnnamedFolding unnamedFolding() const;
    void restoreNodeState(MindMapNode *node, const QSet<QString> &collapsed, const QSet<QString> &hidden,
                          const UnnamedFolding &unnamed);

    QStringList m_guids;
    QStringList m_collapsed;
    QStringList m_hidden;
    QList<UnnamedTopic> m_unnamedCollapsed;
    QList<UnnamedTopic> m_unnamedHidden;
    qsizetype m_capturedTopics = 0; // the topics captureFolding walked
    std::weak_ptr<MindMapNode> m_capturedFirst; // the first of them: gone from a map read anew
    bool m_wholeTree = false; // captured by captureFolding: the walks go below folded topics
    MindMap *m_mindMap = nullptr;
    QImage m_preview;
};

using MapSlidePtr = std::shared_ptr<MapSlide>;

} // namespace quorvix

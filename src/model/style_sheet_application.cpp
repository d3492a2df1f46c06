#include "model/style_sheet_application.h"

#include "model/mind_map.h"
#include "model/mind_map_relation.h"
#include "model/topic_walk.h"
#include "styles/leveled_mind_map_style.h"
#include "styles/node_style.h"
#include "styles/relation_style.h"
#include "styles/style_sheet.h"

namespace quorvix {

namespace {

int g_subTreePasses = 0;

// Pre-order, parents before children: a deeper topic may take its parent's colours and a main
// branch looks at the palette entries its siblings hold. Walked in place: a list of every topic of
// the map first costs as much again. `settles` drops each topic's pending application of the
// sheet's defaults (the sheet is the map's own).
void styleSubTree(StyleSheet *sheet, MindMapNode *node, bool settles) {
    ++g_subTreePasses;
    QList<MindMapNode *> pending{node};
    while (!pending.isEmpty()) {
        askAheadOfPending<TopicWalkReads::TopicAndLine>(pending);
        MindMapNode *each = pending.takeLast();
        applyDefaultNodeStyle(sheet, each);
        if (settles)
            each->styleSheetDefaultsApplied();
        const QList<MindMapNodePtr> &children = each->children();
        for (qsizetype i = children.size() - 1; i >= 0; --i)
            pending.append(children.at(i).get());
    }
    --g_subTreePasses;
}

// The map's part of applying a sheet, before its topics: the map's default style, and the palette
// entries handed out from the first again.
void assignToMap(StyleSheet *sheet, MindMap *map) {
    map->defaultStyle()->assign(sheet);
    if (sheet->colorScheme())
        sheet->colorScheme()->beforeApplyingToDiagram();
}

void styleDiagram(StyleSheet *sheet, MindMap *map, bool settles) {
    if (!sheet || !map)
        return;
    map->beginUpdate();
    assignToMap(sheet, map);
    for (const MindMapNodePtr &theme : map->centralThemes())
        styleSubTree(sheet, theme.get(), settles);
    map->endUpdate();
}

} // namespace

void applyStyleToDiagram(StyleSheet *sheet, MindMap *map) {
    styleDiagram(sheet, map, false);
}

void applyStyleToReadDiagram(StyleSheet *sheet, MindMap *map) {
    // The validation applies the defaults of the map's sheet: another sheet's are left due. A line
    // the walk restyles has asked for a layout already, so the validation still renews the tapers.
    styleDiagram(sheet, map, map && sheet == map->styleSheet().get());
}

qsizetype applyStyleToReadDiagramInParts(StyleSheet *sheet, MindMap *map, QList<MindMapNode *> &order,
                                         qsizetype first, qsizetype count) {
    if (!sheet || !map) {
        order.clear();
        return 0;
    }
    map->beginUpdate();
    if (first == 0) {
        assignToMap(sheet, map);
        // The order of the whole walk: each central theme's branch in pre-order.
        order.clear();
        for (const MindMapNodePtr &theme : map->centralThemes())
            theme->collectNodeAndChildrenInArray(order);
    }
    const bool settles = sheet == map->styleSheet().get();
    const qsizetype end = qMin(order.size(), first + count);
    ++g_subTreePasses;
    for (qsizetype i = first; i < end; ++i) {
        applyDefaultNodeStyle(sheet, order.at(i));
        if (settles)
            order.at(i)->styleSheetDefaultsApplied();
    }
    --g_subTreePasses;
    map->endUpdate();
    return end;
}

void applyStyleToSettledDiagram(StyleSheet *sheet, MindMap *map) {
    if (!sheet || !map)
        return;
    // As before a walk over topics that all hold their palette entries: none is handed out.
    map->beginUpdate();
    assignToMap(sheet, map);
    map->endUpdate();
}

bool isApplyingStyleSheetToSubTree() {
    return g_subTreePasses > 0;
}

void applyStyleToSubTree(StyleSheet *sheet, MindMapNode *node) {
    if (sheet && node)
        styleSubTree(sheet, node, false);
}

void applyDefaultNodeStyle(StyleSheet *sheet, MindMapNode *node) {
    if (!sheet || !node)
        return;
    const std::shared_ptr<QmColorScheme> &colorScheme = sheet->colorScheme();
    const qint64 level = node->nodeLevel();
    if (colorScheme) {
        // Only a main branch without a palette entry looks at its siblings' entries,
        // and only until every entry it could be handed (2 to n) was seen in use:
        // after that the answer no longer depends on the rest.
        QList<qint64> siblings;
        MindMapNode *parent = node->parent();
        if (parent && level == 1 && node->paletteInfo() <= 0) {
            const qint64 n = colorScheme->paletteCount();
            QList<bool> seen(qMax<qint64>(n + 1, 1), false);
            qint64 missing = qMax<qint64>(n - 1, 0);
            for (const MindMapNodePtr &child : parent->children()) {
                const qint64 q = child->paletteInfo();
                siblings.append(q);
                if (q >= 2 && q <= n && !seen[q]) {
                    seen[q] = true;
                    if (--missing == 0)
                        break;
                }
            }
        }
        const NodeColoring coloring = colorScheme->nodeColoring(level, node->paletteInfo(), siblings);
        if (coloring.setsText)
            node->setColorSchemeTextColor(coloring.text);
        if (coloring.useParentColors && node->parent()) {
            MindMapNode *parent = node->parent();
            node->setColorSchemeFillColor(parent->fillColor());
            node->setColorSchemeStrokeColor(parent->strokeColor());
            node->setColorSchemeTextColor(parent->textColor());
        } else if (coloring.setsColors) {
            node->setColorSchemeFillColor(coloring.fill);
            node->setColorSchemeStrokeColor(coloring.stroke);
        }
        if (coloring.paletteInfo)
            node->setPaletteInfo(*coloring.paletteInfo);
    }
    node->style()->setLevel(level);
    node->parentRelation()->style()->assignNodeLevel(level);
    node->setStyleSheetFont(level == 0   ? StyleSheet::centralThemeFont()
                            : level == 1 ? StyleSheet::mainBranchFont()
                                         : StyleSheet::subBranchFont());
}

} // namespace quorvix

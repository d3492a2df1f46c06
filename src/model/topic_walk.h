#pragma once

#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"

#include <QList>

namespace quorvix {

// What a walk over the topics reads of each: only its place in the tree, its state, flags and
// layout mode (no virtual call, not its map); the topic; also its style, its parent line and the
// line's style; or all of every topic with its style and line (a walk that frees them).
enum class TopicWalkReads { Tree, Topic, TopicAndLine, Whole };

// How many visits ahead a walk asks for a topic.
constexpr qsizetype kTopicsWalkedAhead = 8;

// The three steps of asking for a topic ahead: the topic itself; once it is at hand, its style
// and parent line; once those are, the line's style.
inline void askForTopic(const MindMapNode *topic) {
    topic->prefetchWalkedParts();
}
inline void askForStyleAndLine(const MindMapNode *topic) {
    __builtin_prefetch(topic->style());
    if (const ParentRelation *line = topic->parentRelation())
        line->prefetchWalkedParts();
}
inline void askForLineStyle(const MindMapNode *topic) {
    if (const ParentRelation *line = topic->parentRelation())
        __builtin_prefetch(line->style());
}

// Asks ahead for the topics that `visitAt(step)` names, `step` the visit about to be made and
// `count` how many there are, as a walk reading `reads` needs them.
template <TopicWalkReads reads, typename VisitAt>
void askAheadOfVisit(qsizetype step, qsizetype count, VisitAt &&visitAt) {
    constexpr qsizetype kLinesAhead = kTopicsWalkedAhead / 2;
    constexpr qsizetype kPointedToAhead = kLinesAhead / 2;
    if (step + kTopicsWalkedAhead < count) {
        const MindMapNode *topic = visitAt(step + kTopicsWalkedAhead);
        if constexpr (reads == TopicWalkReads::Tree)
            topic->prefetchTreeParts();
        else if constexpr (reads == TopicWalkReads::Whole)
            topic->prefetchWhole();
        else
            askForTopic(topic);
    }
    if constexpr (reads != TopicWalkReads::Tree && reads != TopicWalkReads::Topic) {
        if (step + kLinesAhead < count)
            askForStyleAndLine(visitAt(step + kLinesAhead));
        if (step + kPointedToAhead < count)
            askForLineStyle(visitAt(step + kPointedToAhead));
    }
}

// For a walk of a branch that keeps the topics still to visit in a list and visits its last one
// next: asks for the topics at the end ahead, as the next visits (of a large map, most topics are
// leaves, and a visit of a leaf adds nothing to the list).
template <TopicWalkReads reads> void askAheadOfPending(const QList<MindMapNode *> &pending) {
    const qsizetype last = pending.size() - 1;
    askAheadOfVisit<reads>(0, pending.size(), [&pending, last](qsizetype step) { return pending.at(last - step); });
}

// Calls visit(topic) for topics[from] up to the last topic, or from the last down to topics[from]
// when `backwards`. A large map's topics, their lines and their styles lie apart in memory, more of
// it than the caches hold: each topic is asked for some visits ahead, what it points to a few
// visits later (once the topic is at hand) and what those point to just before the visit, so that
// a visit seldom waits for the memory. The visits may change the topics but not the list.
template <TopicWalkReads reads = TopicWalkReads::Topic, typename Visit>
void visitTopicsAhead(const QList<MindMapNodePtr> &topics, qsizetype from, Visit &&visit, bool backwards = false) {
    const MindMapNodePtr *list = topics.constData();
    const qsizetype count = topics.size() - qMax<qsizetype>(from, 0);
    auto at = [list, count, from = qMax<qsizetype>(from, 0), backwards](qsizetype step) {
        return list[backwards ? from + count - 1 - step : from + step].get();
    };
    for (qsizetype step = 0; step < count; ++step) {
        askAheadOfVisit<reads>(step, count, at);
        visit(at(step));
    }
}

} // namespace quorvix

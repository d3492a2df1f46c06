#pragma once

#include "model/mind_map_node.h"

#include <optional>
#include <utility>
#include <vector>

namespace quorvix {

// Walks the branch below `top` depth-first, each topic before its children and the children in
// order, with a stack of its own: a branch may be deeper than the thread's stack would take by
// recursion. `enter(child, parentValue)` is called for each topic below `top` with the value of
// its parent (`topValue` for top's children; the parent's value may be changed) and answers the
// value its own children get, or nothing to leave them out.
template <typename Node, typename Value, typename Enter>
void walkBranchBelow(Node *top, Value topValue, Enter &&enter) {
    struct Open {
        Node *node;
        Value value;
        qsizetype next; // the child entered next
    };
    std::vector<Open> open;
    open.push_back(Open{top, std::move(topValue), 0});
    while (!open.empty()) {
        Open &last = open.back();
        const QList<MindMapNodePtr> &children = last.node->children();
        if (last.next >= children.size()) {
            open.pop_back();
            continue;
        }
        Node *child = children.at(last.next++).get();
        std::optional<Value> value = enter(child, last.value);
        if (value)
            open.push_back(Open{child, std::move(*value), 0}); // `last` is not used after this
    }
}

} // namespace quorvix

#pragma once

#include "streams/GroupTree.h"

#include <vector>

namespace GroupTreeWalk {

// Calls f for every node of the subtree in tree order, without recursion.
template <typename F>
void walkSubtree(const GroupNode *start, bool includeStart, F &&f)
{
    std::vector<const GroupNode *> stack;
    auto pushChildren = [&stack](const GroupNode *n) {
        for (int i = n->childCount() - 1; i >= 0; --i)
            stack.push_back(n->child(i));
    };
    if (includeStart)
        stack.push_back(start);
    else
        pushChildren(start);
    while (!stack.empty()) {
        const GroupNode *n = stack.back();
        stack.pop_back();
        f(n);
        pushChildren(n);
    }
}

} // namespace GroupTreeWalk

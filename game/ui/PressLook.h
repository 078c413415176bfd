// The part of the press look both button kits share: a pressed object changes together with
// its direct children, except a child tagged kKeepLookTag (a badge or a count drawn over a
// button), which keeps its own look. What the look is differs: the touch-object kit dims to
// an opacity, a button node fades its parts by their tags.
#pragma once

#include "engine/scene/Node.h"

namespace tc::press_look {

inline constexpr int kKeepLookTag = 999;

inline bool keepsItsLook(const eng::Node* node) {
    return node->getTag() == kKeepLookTag;
}

// Calls `change` on each direct child of `node` that does not keep its look, then on
// `node` itself (whatever its tag: the kits decide that for the object they press).
template <class Change>
void changeWithParts(eng::Node* node, Change&& change) {
    for (eng::Node* child : node->getChildren())
        if (!keepsItsLook(child)) change(child);
    change(node);
}

}  // namespace tc::press_look

#pragma once

namespace quorvix {

class MindMap;

// Decides which elements are painted at full strength. The canvas asks it
// before every paint pass; this base is never enabled.
class AutoFocusser {
public:
    virtual ~AutoFocusser() = default;
    virtual bool enabled() const { return false; }
    // Marks the elements in focus for the current selection.
    virtual void updateMindMap(MindMap *) {}
};

} // namespace quorvix

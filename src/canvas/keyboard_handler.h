#pragma once

namespace quorvix {

// Arrow-key navigation over the map as it is laid out. This base moves nothing.
class KeyboardHandler {
public:
    virtual ~KeyboardHandler() = default;
    // The arrows as the characters 63232 up, 63233 down, 63234 left, 63235 right.
    virtual void arrowKeyPressed(int) {}
};

} // namespace quorvix

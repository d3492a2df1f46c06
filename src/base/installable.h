#pragma once

namespace quorvix {

// The one implementation of an interface that a higher library installs at start-up, through which
// a lower library calls it without knowing its class. Not owned; null until one is installed, and
// installing null takes it away again.
template <class Interface> class Installable {
public:
    static Interface *instance() { return s_installed; }
    static void setInstance(Interface *installed) { s_installed = installed; }

private:
    static inline Interface *s_installed = nullptr;
};

} // namespace quorvix

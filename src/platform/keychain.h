#pragma once

#include <memory>

#include "platform/keychain_backend.h"

namespace quorvix {

// The process's keychain: the desktop's (the Secret Service through
// qtkeychain) unless another backend is installed (tests install one in
// memory). Secrets never go to settings, logs or cache files.
class Keychain {
public:
    static KeychainBackend &shared();
    // Replaces the shared backend (null goes back to the desktop's).
    static void setSharedBackend(std::unique_ptr<KeychainBackend> backend);
};

} // namespace quorvix

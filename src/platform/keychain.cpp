/*
 * Keeps one backend for the whole process and creates the desktop one on first use.
 */
#include "platform/keychain.h"

#include "platform/qt_keychain_backend.h"

namespace quorvix {

namespace {

std::unique_ptr<KeychainBackend> &backendSlot() {
    static std::unique_ptr<KeychainBackend> backend;
    return backend;
}

} // namespace

KeychainBackend &Keychain::shared() {
    std::unique_ptr<KeychainBackend> &backend = backendSlot();
    if (!backend)
        backend = std::make_unique<QtKeychainBackend>();
    return *backend;
}

// Destroys the previous backend, so a reference taken earlier from shared() must not be used
// afterwards.
void Keychain::setSharedBackend(std::unique_ptr<KeychainBackend> backend) {
    backendSlot() = std::move(backend);
}

} // namespace quorvix

#include "store/provider_type.h"

#include <iterator>

#include "store/protocol_utils.h"

namespace quorvix {

namespace {

// The names of each provider type, in the order of its values: the id string
// and the scheme of links to its files (the temporary provider has none).
const struct {
    const char *id;
    const char *protocol;
} providerTypeNames[] = {
    {"Local", "local"},         {"Dropbox", "dropbox"},   {"GoogleDrive", "googledrive"},
    {"Nextcloud", "nextcloud"}, {"Nutstore", "nutstore"}, {"Files", "documents"},
    {"iCloud", "icloud"},       {"OneDrive", "onedrive"}, {"Temporary", nullptr},
};

const auto *namesOf(ProviderType type) {
    const int index = int(type);
    return index >= 0 && index < int(std::size(providerTypeNames)) ? &providerTypeNames[index] : nullptr;
}

} // namespace

QString providerIdForType(ProviderType type) {
    const auto *names = namesOf(type);
    return QString::fromLatin1(names ? names->id : "Local");
}

QString ProtocolUtils::protocolForType(ProviderType type) {
    const auto *names = namesOf(type);
    return names && names->protocol ? QString::fromLatin1(names->protocol) : QString();
}

} // namespace quorvix

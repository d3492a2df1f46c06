#pragma once

#include <QFlags>
#include <QString>

namespace quorvix {

// The kind of a provider; its id string is what history entries, reopen keys
// and write-lock tokens store.
enum class ProviderType : qint32 {
    Local = 0,
    Dropbox = 1,
    GoogleDrive = 2,
    Nextcloud = 3,
    Nutstore = 4,
    Files = 5,
    ICloud = 6,
    OneDrive = 7,
    Temporary = 8,
};

// The id string of a provider type; any value outside the table answers "Local".
QString providerIdForType(ProviderType type);

// Command groups that a provider switches on for its maps.
enum class ProviderCapability : int {
    ExportIntoProvider = 1, // the current map can be exported as a file into the provider
    ReceivesCopies = 2,     // maps can be copied into the provider
    MapLinks = 4,           // links to the provider's maps can be made, copied and pasted
    DocumentLinks = 8,      // links to other documents; linked files are uploaded beside the map
    Pictures = 16,          // pictures can be taken from the provider
};
Q_DECLARE_FLAGS(ProviderCapabilities, ProviderCapability)
Q_DECLARE_OPERATORS_FOR_FLAGS(ProviderCapabilities)

// Posted by MindMapProvider::enabledChanged() with the provider as sender.
inline const QString ProvidersChangedNotification =
    QStringLiteral("com.fenwrightlabs.quorvix.ProvidersChangedNotification");

// Posted by a provider, with itself as sender, once it has finished its
// initialisation (a cloud after its first listing); editors that wait to open
// one of its maps go on then.
inline const QString MindMapProviderInitializedNotification =
    QStringLiteral("MindMapProviderInitializedNotification");

} // namespace quorvix

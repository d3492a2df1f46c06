#pragma once

#include <QString>

#include <memory>

#include "store/provider_type.h"

namespace quorvix {

class MindMapProvider;

// Links from a map to files of a provider, written as a scheme, "://" and
// the path without its leading "/": "cloud" names the map's own provider,
// every provider has its own scheme ("local", "dropbox", "googledrive",
// "nextcloud", "nutstore", "documents", "icloud", "onedrive"; the temporary
// provider none). Schemes compare ignoring case.
class ProtocolUtils {
public:
    static const QString CloudProtocol; // "cloud"

    // The path unchanged when it or the scheme is empty; otherwise scheme, ":/"
    // and the path with a leading "/" (so "scheme://path-without-slash").
    static QString buildProtocolLink(const QString &path, const QString &protocol);
    static QString buildCloudLink(const QString &path);
    static QString buildProviderLink(const QString &path, const MindMapProvider *provider);
    static bool containsProtocol(const QString &link);
    // False without "://"; otherwise the text before the first "://" is the
    // scheme, the rest the path (each stored only when asked for).
    static bool convertLink(const QString &link, QString *protocol, QString *document);
    // Null for a null provider or one without a scheme.
    static QString providerProtocol(const MindMapProvider *provider);
    static QString protocolForType(ProviderType type);
    // The first registered provider whose scheme equals the given one, ignoring case.
    static std::shared_ptr<MindMapProvider> providerForProtocol(const QString &protocol);
};

} // namespace quorvix

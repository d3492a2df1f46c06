/*
 * Builds and splits provider links and finds the provider behind a scheme. Both directions take a
 * provider's scheme from its type, so a link built for a provider leads back to the first
 * registered one with that scheme. Nothing is stored between calls.
 */
#include "store/protocol_utils.h"

#include "store/mind_map_provider.h"
#include "store/mind_map_providers.h"

namespace quorvix {

const QString ProtocolUtils::CloudProtocol = QStringLiteral("cloud");

namespace {

const QString separator = QStringLiteral("://");

} // namespace

QString ProtocolUtils::buildProtocolLink(const QString &path, const QString &protocol) {
    if (path.isEmpty() || protocol.isEmpty())
        return path;
    return protocol + QStringLiteral(":/") +
           (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
}

QString ProtocolUtils::buildCloudLink(const QString &path) {
    return buildProtocolLink(path, CloudProtocol);
}

QString ProtocolUtils::buildProviderLink(const QString &path, const MindMapProvider *provider) {
    return buildProtocolLink(path, providerProtocol(provider));
}

bool ProtocolUtils::containsProtocol(const QString &link) {
    return link.contains(separator);
}

bool ProtocolUtils::convertLink(const QString &link, QString *protocol, QString *document) {
    const qsizetype at = link.indexOf(separator);
    if (at < 0)
        return false;
    if (protocol)
        *protocol = link.left(at);
    if (document)
        *document = link.mid(at + separator.size());
    return true;
}

QString ProtocolUtils::providerProtocol(const MindMapProvider *provider) {
    return provider ? protocolForType(provider->type()) : QString();
}

std::shared_ptr<MindMapProvider> ProtocolUtils::providerForProtocol(const QString &protocol) {
    if (protocol.isEmpty())
        return nullptr;
    // No provider type has the scheme "cloud", so that one answers null here.
    for (const auto &provider : MindMapProviders::instance().providers()) {
        const QString scheme = providerProtocol(provider.get());
        if (!scheme.isEmpty() && QString::compare(scheme, protocol, Qt::CaseInsensitive) == 0)
            return provider;
    }
    return nullptr;
}

} // namespace quorvix

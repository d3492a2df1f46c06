#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>

namespace quorvix {

// The certificate authorities the clouds' TLS connections trust, read as the
// system's OpenSSL tools (curl among them) read them: the system's store,
// where SSL_CERT_FILE names a bundle of PEM certificates taken in place of
// the system's bundle, and SSL_CERT_DIR folders (separated by ":") taken in
// place of the system's folder. With both set the system's store plays no
// part. The environment is read again when it changed; the certificates are
// read once per value.
QList<QSslCertificate> cloudTrustedCaCertificates();

// A client configuration that verifies the peer and its name against those
// authorities and the `extra` ones (a server with a CA of its own).
QSslConfiguration cloudTlsConfiguration(const QList<QSslCertificate> &extra);

// What a refused certificate tells a person: whose it is (its subject's
// common name, else its organisation, else the host) and who issued it.
struct CloudCertificateFacts {
    QString subject;
    QString issuer;
};
// The peer certificate when the handshake got that far, else the first one the errors name.
CloudCertificateFacts cloudCertificateFactsOf(const QSslCertificate &peer, const QList<QSslError> &errors,
                                              const QString &host);

} // namespace quorvix

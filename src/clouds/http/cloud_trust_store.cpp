/*
 * Builds the set of certificate authorities that TLS connections verify against, and puts a
 * refused certificate into readable names. Certificates from the environment's file and folders
 * come first, then the system's store, passing through one digest set that drops repeats. The
 * result stays in function statics behind a mutex, keyed by the two environment values. The TLS
 * configuration takes that list and appends the caller's own authorities.
 */
#include "clouds/http/cloud_trust_store.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

namespace quorvix {

namespace {

QList<QSslCertificate> certificatesOfFile(const QString &file) {
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return {};
    return QSslCertificate::fromPath(file, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
}

// Subfolders are not entered, and name order keeps the result repeatable. A certificate reachable
// under two file names is listed twice here; appendUnique drops the second.
QList<QSslCertificate> certificatesOfFolders(const QString &folders) {
    QList<QSslCertificate> found;
    for (const QString &folder : folders.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QDir dir(folder);
        for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::Readable, QDir::Name))
            found += certificatesOfFile(entry.absoluteFilePath());
    }
    return found;
}

// `seen` is shared by successive calls, so a certificate found in several sources keeps its first
// position.
void appendUnique(QList<QSslCertificate> &into, QSet<QByteArray> &seen, const QList<QSslCertificate> &from) {
    for (const QSslCertificate &certificate : from) {
        if (certificate.isNull())
            continue;
        const QByteArray digest = certificate.digest(QCryptographicHash::Sha256);
        if (!seen.contains(digest)) {
            seen.insert(digest);
            into.append(certificate);
        }
    }
}

// Values of only white space count as missing, so a blank common name gives way to the
// organisation.
QString firstOf(const QStringList &values) {
    for (const QString &value : values) {
        if (!value.trimmed().isEmpty())
            return value.trimmed();
    }
    return QString();
}

} // namespace

QList<QSslCertificate> cloudTrustedCaCertificates() {
    static QMutex mutex;
    static bool read = false;
    static QByteArray readFile;
    static QByteArray readFolders;
    static QList<QSslCertificate> trusted;
    const QByteArray file = qgetenv("SSL_CERT_FILE");
    const QByteArray folders = qgetenv("SSL_CERT_DIR");
    const QMutexLocker lock(&mutex);
    // With both variables unset the values already equal the empty statics, so `read` is what
    // forces the first load. Files changed under an unchanged path are not noticed.
    if (read && file == readFile && folders == readFolders)
        return trusted;
    QList<QSslCertificate> certificates;
    QSet<QByteArray> seen;
    if (!file.isEmpty())
        appendUnique(certificates, seen, certificatesOfFile(QFile::decodeName(file)));
    if (!folders.isEmpty())
        appendUnique(certificates, seen, certificatesOfFolders(QFile::decodeName(folders)));
    // The system's bundle and folder hold the same authorities on a Linux
    // system: unless both are replaced, the system's store counts.
    if (file.isEmpty() || folders.isEmpty())
        appendUnique(certificates, seen, QSslConfiguration::systemCaCertificates());
    trusted = certificates;
    readFile = file;
    readFolders = folders;
    read = true;
    return trusted;
}

QSslConfiguration cloudTlsConfiguration(const QList<QSslCertificate> &extra) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // This replaces the default configuration's authorities rather than adding to them.
    configuration.setCaCertificates(cloudTrustedCaCertificates() + extra);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return configuration;
}

CloudCertificateFacts cloudCertificateFactsOf(const QSslCertificate &peer, const QList<QSslError> &errors,
                                              const QString &host) {
    CloudCertificateFacts facts;
    QList<QSslCertificate> candidates{peer};
    for (const QSslError &error : errors)
        candidates.append(error.certificate());
    // The first certificate that is not null decides, even if it has no usable names: the subject
    // then becomes the host and the issuer stays empty.
    for (const QSslCertificate &certificate : std::as_const(candidates)) {
        if (certificate.isNull())
            continue;
        facts.subject = firstOf(certificate.subjectInfo(QSslCertificate::CommonName) +
                                certificate.subjectInfo(QSslCertificate::Organization));
        facts.issuer = firstOf(certificate.issuerInfo(QSslCertificate::CommonName) +
                               certificate.issuerInfo(QSslCertificate::Organization));
        break;
    }
    if (facts.subject.isEmpty())
        facts.subject = host;
    return facts;
}

} // namespace quorvix

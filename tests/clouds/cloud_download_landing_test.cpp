// A download takes the cached copy's place only when it is the file asked
// for: a service answering with another file's content, even one that
// matches its own description, replaces nothing.
#include "dropbox_fixture.h"

#include <QJsonObject>

#include "clouds/common/cloud_download_check.h"

namespace quorvix::test {

class DropboxDownloadLanding : public DropboxFixture {};

TEST_F(DropboxDownloadLanding, AnotherFilesContentReplacesNothing) {
    signedInService();
    const QString plan = QStringLiteral("/Work/Plan.qvrx");
    cacheFile(plan, "version 1", fake.putFile(plan, "version 1"));
    fake.putFile(plan, "version 2");
    const QByteArray other = "the other map";
    const QString otherRev = fake.putFile(QStringLiteral("/Work/Other.qvrx"), other);
    DropboxContentHasher hasher;
    hasher.add(other.constData(), other.size());
    FakeHttpResponse wrong;
    wrong.body = other;
    wrong.setHeader("Dropbox-API-Result",
                    DropboxClient::apiArgHeader({{QStringLiteral(".tag"), QStringLiteral("file")},
                                                 {QStringLiteral("content_hash"), hasher.hexDigest()},
                                                 {QStringLiteral("name"), QStringLiteral("Other.qvrx")},
                                                 {QStringLiteral("path_display"), QStringLiteral("/Work/Other.qvrx")},
                                                 {QStringLiteral("path_lower"), QStringLiteral("/work/other.qvrx")},
                                                 {QStringLiteral("id"), QStringLiteral("id:/work/other.qvrx")},
                                                 {QStringLiteral("rev"), otherRev},
                                                 {QStringLiteral("size"), other.size()}}));
    fake.http().enqueue(QStringLiteral("/2/files/download"), wrong);

    EXPECT_FALSE(sync(plan, CloudSyncMode::Poll).error.isNull());
    EXPECT_EQ(readLocal(plan), QByteArray("version 1"));
    // The next pass fetches the file itself.
    const SyncReport again = sync(plan, CloudSyncMode::Poll);
    EXPECT_TRUE(again.error.isNull()) << again.error.toStdString();
    EXPECT_EQ(readLocal(plan), QByteArray("version 2"));
}

} // namespace quorvix::test

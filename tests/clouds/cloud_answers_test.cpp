// Numbers in the services' answers that no service would send: sizes and
// token lifetimes beyond what a 64-bit count holds, negative or fractional
// ones, and numbers written as text.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "clouds/auth/cloud_oauth_types.h"
#include "clouds/dropbox/dropbox_client.h"
#include "clouds/gdrive/gdrive_metadata.h"
#include "clouds/onedrive/onedrive_metadata.h"

namespace quorvix::test {

namespace {

QJsonObject objectFrom(const QByteArray &json) {
    return QJsonDocument::fromJson(json).object();
}

} // namespace

TEST(CloudAnswers, SizesAreWholeByteCountsOrUnknown) {
    const struct {
        const char *size;
        qint64 expected; // -1: unknown (Drive keeps none, the others read 0)
    } cases[] = {
        {"20000", 20000},
        {"\"20000\"", 20000},
        {"0", 0},
        {"9007199254740992", 9007199254740992},
        {"1e300", -1},
        {"-1e300", -1},
        {"-5", -1},
        {"\"-5\"", -1},
        {"1.5", -1},
        {"\"many\"", -1},
        {"null", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        const QByteArray size(c.size);
        const auto dropbox =
            DropboxMetadata::fromJson(objectFrom(R"({".tag":"file","name":"a.qvrx","size":)" + size + "}"));
        ASSERT_TRUE(dropbox);
        const GDriveMetadata drive = GDriveMetadata::fromDriveFile(
            objectFrom(R"({"id":"1a","mimeType":"application/octet-stream","fileExtension":"qvrx","size":)" +
                       size + "}"));
        const auto oneDrive = OneDriveMetadata::fromDriveItem(objectFrom(R"({"id":"01A","name":"a.qvrx","size":)" + size + "}"));
        ASSERT_TRUE(oneDrive);
        // Dropbox and OneDrive write sizes as numbers only.
        const bool number = !size.startsWith('"');
        EXPECT_EQ(dropbox->size, number ? std::max<qint64>(c.expected, 0) : 0);
        EXPECT_EQ(oneDrive->size(), number ? std::max<qint64>(c.expected, 0) : 0);
        EXPECT_EQ(drive.fileSize().value_or(-1), c.expected);
    }
}

TEST(CloudAnswers, TokenLifetimesEndWithinAYear) {
    const QDateTime now(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);
    const struct {
        const char *expiresIn;
        qint64 expectedSeconds; // -1: no known end
    } cases[] = {
        {"3599", 3599},         {"\"3599\"", 3599}, {"0", -1},         {"-10", -1},
        {"1e300", CloudOAuthTokens::MaxLifetimeSeconds}, {"\"1e300\"", CloudOAuthTokens::MaxLifetimeSeconds},
        {"\"nan\"", -1},        {"\"inf\"", CloudOAuthTokens::MaxLifetimeSeconds},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expiresIn);
        const CloudOAuthTokens tokens = CloudOAuthTokens::fromTokenResponse(
            objectFrom(R"({"access_token":"a","expires_in":)" + QByteArray(c.expiresIn) + "}"), now);
        EXPECT_EQ(tokens.expiresAt.isValid() ? now.secsTo(tokens.expiresAt) : -1, c.expectedSeconds);
        // What the keychain keeps reads back the same.
        EXPECT_EQ(CloudOAuthTokens::fromSecret(tokens.toSecret()).expiresAt, tokens.expiresAt);
    }
}

} // namespace quorvix::test

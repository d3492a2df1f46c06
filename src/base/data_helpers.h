#pragma once

#include <QByteArray>
#include <QString>

namespace quorvix {

// Byte-buffer helpers: digests, hexadecimal text, random bytes and the two
// kinds of generated identifiers, URL-safe base64, zip detection and the text
// wrapper for zip data.

// Digests of the bytes: 16, 20, 32 and 64 bytes.
QByteArray MD5(const QByteArray &data);
QByteArray SHA1(const QByteArray &data);
QByteArray SHA256(const QByteArray &data);
QByteArray SHA512(const QByteArray &data);

// Upper-case hexadecimal text, two digits per byte; empty data gives "".
QString stringByHexEncoding(const QByteArray &data);

// Upper-case hexadecimal MD5 of a file's contents; null when it cannot be read.
QString md5HexStringOfFile(const QString &path);

// n pseudo-random bytes; each group of four comes from one 31-bit value, most
// significant byte first, so the first byte of every group is below 0x80.
QByteArray randomDataWithLength(int n);

// Writes min(4, remaining) bytes of the value's low 32 bits into buffer, most
// significant first, and answers how many were written.
int writeLong(quint32 value, char *buffer, int remaining);

// A new map or folder identifier: 12 random bytes as 24 upper-case hex digits.
QString createGUIDString();

// A new element GUID: 16 random bytes in URL-safe base64 without padding (22 characters).
QString createBase64GUIDString();

// Whether an identifier read from a file, a parcel or a server may stand as a
// map, folder or element GUID: 1 to 64 letters, digits, "-" or "_" (the
// alphabets of both generated forms). Such a text can never name another
// folder when it becomes part of a path; anything else is refused.
bool isValidGuidString(const QString &guid);

// A default file name: "yyyyMMdd_HHmmss" in local time and, when n is not 0,
// "_" and the first n characters of a new createGUIDString().
QString defaultFileNameGuidLength(int n);
QString defaultFileNameGuid();

// URL-safe base64 (RFC 4648 section 5) without padding; empty data gives "".
QString stringByBase64UrlSafeEncoding(const QByteArray &data);

// Decodes URL-safe base64 with or without padding. Answers a null QByteArray
// for text that is empty, has an impossible length or padding, or holds a
// character outside the alphabet.
QByteArray dataByBase64UrlSafeDecoding(const QString &text);

// Whether the data starts with the zip local file header signature "PK\3\4".
bool hasPKZIPSignature(const QByteArray &data);

// Whether the file's first four bytes are the zip signature; reads only those.
bool isZipFile(const QString &path);

// The text wrapper for zip data: "PK--" followed by URL-safe base64.
bool isEncodedArchive(const QByteArray &data);
QByteArray encodeAsArchive(const QByteArray &data);
// Data without the "PK--" start comes back unchanged; wrapped data is decoded
// (white space trimmed); fewer than five bytes give empty data. Answers a null
// QByteArray when the wrapped text does not decode.
QByteArray decodeEncodedArchive(const QByteArray &data);

// EF BB BF followed by the data; null and empty data are returned as they are.
QByteArray prefixUTF8BOM(const QByteArray &data);

} // namespace quorvix

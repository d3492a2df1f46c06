#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QtCore/qtestsupport_core.h>

#include <ostream>

#include "model/feedback_progress_delegate.h"

// Waits on the event loop until the condition holds, at most timeoutMs, and
// fails the test when it never does. (Qt's QTRY_ macros report only to a QTest
// run: under gtest a timeout returns from the test and it passes.)
#define ASSERT_EVENTUALLY_WITHIN(condition, timeoutMs)                                                    \
    ASSERT_TRUE(QTest::qWaitFor([&]() -> bool { return bool(condition); }, (timeoutMs)))                \
        << "still false after " << (timeoutMs) << " ms: " #condition
#define ASSERT_EVENTUALLY(condition) ASSERT_EVENTUALLY_WITHIN(condition, 5000)

// Readable values in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) {
    *os << '{';
    for (const QString &s : l)
        *os << " \"" << s.toStdString() << '"';
    *os << " }";
}

namespace quorvix::test {

// Folder of the checked-in fixtures (tests/data).
QString dataPath(const QString &relative = QString());

// The largest difference of any channel (alpha included) between two pictures
// of one size, compared as ARGB32; 255 when their sizes differ.
int largestChannelDifference(const QImage &a, const QImage &b);

struct ToolResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs an outside program (xmllint, unzip, sha1sum, python3 ...) and waits for it.
ToolResult runTool(const QString &program, const QStringList &arguments, const QByteArray &input = QByteArray(),
                   int timeoutMs = 60000);

// Whether an outside program is on the PATH. When it is missing and the
// environment variable CI is set, the running test fails here: on CI every
// checker the tests use must be installed, so a test never passes by skipping.
bool toolAvailable(const QString &program);

// Runs one test of this test program in a process of its own (a test named
// DISABLED_... runs only there) and waits for it. The child inherits the
// environment. Passed is true when the child ran exactly that test and it passed.
struct ChildTestResult {
    bool passed = false;
    QByteArray output;
};
ChildTestResult runTestInChildProcess(const QString &testName, int timeoutMs = 120000);

// While it lives, this process cannot write a file past `bytes` bytes: a write
// there fails with EFBIG (SIGXFSZ is ignored). Used in child processes only.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool isActive() const { return m_active; }

private:
    bool m_active = false;
    unsigned long long m_previous = 0;
};

// The names of the files in a folder (hidden ones too), sorted.
QStringList fileNamesIn(const QString &folder);
// The whole file, or null when it cannot be read.
QByteArray fileBytes(const QString &path);

// Keeps the editor notifications the feedback centre shows while it lives,
// each as its title and message on two lines.
class EditorNotificationRecorder : public FeedbackProgressDelegate {
public:
    EditorNotificationRecorder();
    ~EditorNotificationRecorder() override;
    void startProgress(double, const QString &) override {}
    void progress(double, const QString &) override {}
    void endProgress() override {}
    void showEditorNotification(const std::shared_ptr<FeedbackItem> &item, double) override;
    QStringList shown;
};
// The whole content of a file (empty when it cannot be read), and a file written whole.
QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &data);

// Closeness predicates that print both values when they fail.
::testing::AssertionResult pointsNear(const QPointF &actual, const QPointF &expected, double tolerance = 1e-9);
::testing::AssertionResult rectsNear(const QRectF &actual, const QRectF &expected, double tolerance);
// Colours whose red, green and blue differences add up to at most `tolerance` (0-255 scale).
::testing::AssertionResult colorsNear(const QColor &actual, const QColor &expected, int tolerance);

// How many pixels of `box` (clipped to the image) are within `tolerance` of `color`, as colorsNear() measures.
int countPixelsNear(const QImage &image, const QRect &box, const QColor &color, int tolerance);
// The contrast ratio of two colours as the accessibility guidelines measure it (1 to 21; text reads
// well from 4.5, a symbol from 3), and the strongest such ratio of any pixel of `box` against `background`.
double contrastRatio(const QColor &a, const QColor &b);
double strongestContrastIn(const QImage &image, const QRect &box, const QColor &background);

// A binary property list of encoded objects (marker and payload; references two bytes wide),
// with `top` as its root.
QByteArray binaryPropertyList(const QList<QByteArray> &objects, int top);
// Arrays each holding the one before twice, `levels` deep, over the string "x": a few bytes that
// expand to 2^levels strings once every reference gets its own copy.
QByteArray sharedArraysPropertyList(int levels);
// The points of a path's elements, in order.
QList<QPointF> elementPoints(const QPainterPath &path);

} // namespace quorvix::test

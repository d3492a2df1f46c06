/*
 * Gives the tests helpers for comparing pictures, running other programs, provoking write failures
 * and building property lists. colorsNear and countPixelsNear share one colour distance, so their
 * tolerances mean the same. Programs run through runTool, which runTestInChildProcess also uses to
 * start the test program again for a single test. FileSizeLimit and EditorNotificationRecorder
 * change state of the whole process in their constructors and act until their destructors run, so
 * their scope decides which code they affect.
 */
#include <QFile>
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <csignal>
#include <string>

#include <sys/resource.h>

#include "model/feedback_center.h"
#include "model/feedback_item.h"

namespace quorvix::test {

int largestChannelDifference(const QImage &a, const QImage &b) {
    // Both images are brought to one format first, so pictures that differ only in how they store
    // their pixels compare as equal. A difference in size returns 255, the most a channel can
    // differ by, so it fails any smaller limit.
    const QImage first = a.convertToFormat(QImage::Format_ARGB32);
    const QImage second = b.convertToFormat(QImage::Format_ARGB32);
    if (first.size() != second.size())
        return 255;
    int largest = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            const QRgb p = first.pixel(x, y);
            const QRgb q = second.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

QString dataPath(const QString &relative) {
    const QString base = QStringLiteral(QUORVIX_TEST_DATA_DIR);
    return relative.isEmpty() ? base : QDir(base).filePath(relative);
}

ToolResult runTool(const QString &program, const QStringList &arguments, const QByteArray &input, int timeoutMs) {
    ToolResult result;
    QProcess process;
    // "python3" is the system's: a version manager's shim earlier on PATH starts
    // dozens of shell processes per call and does not see the Debian modules.
    const bool systemPython =
        program == QLatin1String("python3") && QFile::exists(QStringLiteral("/usr/bin/python3"));
    process.start(systemPython ? QStringLiteral("/usr/bin/python3") : program, arguments);
    if (!process.waitForStarted(timeoutMs))
        return result;
    if (!input.isEmpty())
        process.write(input);
    // Closing the input lets programs that read until its end finish; without it they would wait
    // until the timeout.
    process.closeWriteChannel();
    process.waitForFinished(timeoutMs);
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

ChildTestResult runTestInChildProcess(const QString &testName, int timeoutMs) {
    const ToolResult run = runTool(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=") + testName, QStringLiteral("--gtest_also_run_disabled_tests")},
        QByteArray(), timeoutMs);
    ChildTestResult result;
    result.output = run.out + run.err;
    // The exit code alone is not enough: a filter that matches no test also ends with 0, but then
    // the summary says 0 tests. Asking for exactly 1 test catches a mistyped name as well as a
    // test that was skipped.
    result.passed = run.exitCode == 0 && run.out.contains("[  PASSED  ] 1 test.");
    return result;
}

FileSizeLimit::FileSizeLimit(qint64 bytes) {
    // By default this signal ends the process when a write goes past the limit. Ignored, the write
    // fails with an error instead, which the code under test can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    m_previous = limit.rlim_cur;
    // Only the soft limit is lowered; the hard one stays, so the destructor may raise the soft
    // limit again without special rights.
    limit.rlim_cur = rlim_t(bytes);
    m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
    if (!m_active)
        return;
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(m_previous);
    setrlimit(RLIMIT_FSIZE, &limit);
}

QStringList fileNamesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

EditorNotificationRecorder::EditorNotificationRecorder() {
    FeedbackCenter::feedbackCenter().setDelegate(this);
}

EditorNotificationRecorder::~EditorNotificationRecorder() {
    FeedbackCenter::feedbackCenter().setDelegate(nullptr);
}

void EditorNotificationRecorder::showEditorNotification(const std::shared_ptr<FeedbackItem> &item, double) {
    shown << item->title() + QLatin1Char('\n') + item->message();
}

bool toolAvailable(const QString &program) {
    if (!QStandardPaths::findExecutable(program).isEmpty())
        return true;
    if (qEnvironmentVariableIsSet("CI"))
        ADD_FAILURE() << program.toStdString() << " is not installed; scripts/packages must list it";
    return false;
}

namespace {

std::string text(const QPointF &p) {
    return QStringLiteral("(%1, %2)").arg(p.x(), 0, 'g', 12).arg(p.y(), 0, 'g', 12).toStdString();
}

std::string text(const QRectF &r) {
    return QStringLiteral("(%1, %2 %3x%4)")
        .arg(r.x(), 0, 'g', 12)
        .arg(r.y(), 0, 'g', 12)
        .arg(r.width(), 0, 'g', 12)
        .arg(r.height(), 0, 'g', 12)
        .toStdString();
}

std::string text(const QColor &c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha()).toStdString();
}

int colorDistance(const QColor &a, const QColor &b) {
    // Alpha is left out, and the differences are added up: (252, 252, 173) is 3 + 3 + 82 = 88 away
    // from white. Tolerances are therefore for the sum, not per channel.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace

::testing::AssertionResult pointsNear(const QPointF &actual, const QPointF &expected, double tolerance) {
    if (std::abs(actual.x() - expected.x()) <= tolerance && std::abs(actual.y() - expected.y()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "point " << text(actual) << " is not within " << tolerance << " of "
                                         << text(expected);
}

::testing::AssertionResult rectsNear(const QRectF &actual, const QRectF &expected, double tolerance) {
    // Edges are compared, not sizes: with a tolerance of 0.5 the width may be off by 1 if left and
    // right err in opposite directions.
    if (std::abs(actual.left() - expected.left()) <= tolerance && std::abs(actual.top() - expected.top()) <= tolerance &&
        std::abs(actual.right() - expected.right()) <= tolerance &&
        std::abs(actual.bottom() - expected.bottom()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rectangle " << text(actual) << " is not within " << tolerance << " of "
                                         << text(expected);
}

::testing::AssertionResult colorsNear(const QColor &actual, const QColor &expected, int tolerance) {
    const int distance = colorDistance(actual, expected);
    if (distance <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << text(actual) << " is " << distance << " away from "
                                         << text(expected) << " (tolerance " << tolerance << ")";
}

int countPixelsNear(const QImage &image, const QRect &box, const QColor &color, int tolerance) {
    // Cutting the box to the image keeps pixelColor within bounds; a box wholly outside gives an
    // empty area and a count of 0.
    const QRect area = box & image.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (colorDistance(image.pixelColor(x, y), color) <= tolerance)
                ++count;
    return count;
}

double contrastRatio(const QColor &a, const QColor &b) {
    const auto luminance = [](const QColor &c) {
        const auto linear = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
    // give 1, and black with white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double strongestContrastIn(const QImage &image, const QRect &box, const QColor &background) {
    const QRect area = box & image.rect();
    double strongest = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            strongest = std::max(strongest, contrastRatio(image.pixelColor(x, y), background));
    return strongest;
}

QByteArray binaryPropertyList(const QList<QByteArray> &objects, int top) {
    const auto bigEndian = [](quint64 value, int width) {
        QByteArray bytes(width, '\0');
        for (int i = width - 1; i >= 0; --i, value >>= 8)
            bytes[i] = char(value & 0xFF);
        return bytes;
    };
    // The layout is 8 bytes of header, the objects, a table of 4-byte offsets and a 32-byte
    // trailer. A single object of 2 bytes starts at offset 8, so the table begins at 10. Objects
    // arrive already encoded, and references inside them must be 2 bytes wide, most significant
    // first, to match the size written in the trailer.
    QByteArray out("bplist00");
    QByteArray offsets;
    for (const QByteArray &object : objects) {
        offsets += bigEndian(quint64(out.size()), 4);
        out += object;
    }
    const quint64 table = quint64(out.size());
    out += offsets;
    out += QByteArray(6, '\0');
    out += char(4); // offset size
    out += char(2); // reference size
    out += bigEndian(quint64(objects.size()), 8) + bigEndian(quint64(top), 8) + bigEndian(table, 8);
    return out;
}

// Each array holds the object before it twice, so the file grows by one small object per level
// while the strings reached by unfolding it double: 3 levels need 4 objects but lead to 8 strings.
// References have 2 bytes, which limits levels to 65536.
QByteArray sharedArraysPropertyList(int levels) {
    QList<QByteArray> objects{QByteArray("\x51x", 2)};
    for (int level = 1; level <= levels; ++level) {
        QByteArray array("\xA2", 1);
        for (int twice = 0; twice < 2; ++twice)
            array += char((level - 1) >> 8), array += char((level - 1) & 0xFF);
        objects.append(array);
    }
    return binaryPropertyList(objects, levels);
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QList<QPointF> elementPoints(const QPainterPath &path) {
    QList<QPointF> points;
    // Curves count with their control points: a moveTo followed by a cubicTo gives 4 points.
    for (int i = 0; i < path.elementCount(); ++i)
        points.append(QPointF(path.elementAt(i).x, path.elementAt(i).y));
    return points;
}

} // namespace quorvix::test

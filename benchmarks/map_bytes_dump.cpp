// Writes the map document of every map fixture in tests/data and of generated maps into a folder,
// one file each, so that two builds of the writer can be compared byte for byte
// (scripts/check-map-bytes runs it and compares the folders).
#include "base/text_size_calculator.h"
#include "core/initialize_core.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "map_generator.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"

#include "../tests/formats/rich_map.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>

#include <cstdio>

using namespace quorvix;

namespace {

const QString kGuid = QStringLiteral("0123456789ABCDEF01234567");

bool save(const QDir &out, const QString &name, const QByteArray &bytes) {
    QFile file(out.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        return false;
    }
    return true;
}

// The document as written, then as written again after reading it back.
bool dumpMap(const QDir &out, const QString &name, MindMap &map) {
    const QByteArray first = QvrxMindMapWriter::writeMindMap(&map);
    MindMap reloaded;
    reloaded.readFromData(first, kGuid, MindMapFormatXml);
    return save(out, name + ".xml", first) &&
           save(out, name + ".reloaded.xml", QvrxMindMapWriter::writeMindMap(&reloaded));
}

// Texts with everything the writer has to escape or drop.
void buildAwkwardTextMap(MindMap &map) {
    map.newMindMap(kGuid, true, QStringLiteral("Theme & <central> \"quoted\" 'single'"));
    MindMapNode *theme = map.centralThemes().first().get();
    const QStringList texts = {
        QStringLiteral("tab\there, return\r\nand line\nend"),
        QStringLiteral("controls \x01\x02\x1f gone, ]]> kept"),
        QString::fromUtf8("non-ASCII: \xc3\xa9\xe2\x82\xac \xf0\x9f\x98\x80 \xe4\xb8\xad\xe6\x96\x87"),
        QStringLiteral("nonchars ") + QChar(0xFFFE) + QChar(0xFFFF) + QStringLiteral(" end"),
        QStringLiteral("  leading and trailing spaces  "),
        QStringLiteral("&amp; already &lt;escaped&gt; &#10;"),
    };
    int i = 0;
    for (const QString &text : texts) {
        MindMapNode *node = map.addNode(theme, QPointF(100 * i, 40 * i));
        node->setText(text, i % 2 ? TextFormatPlain : TextFormatMarkdown);
        node->setNote(text + QStringLiteral("\n<note> & \"more\""),
                      i % 2 ? TextFormatMarkdown : TextFormatPlain);
        ++i;
    }
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    initializeCore(); // with layout: positions follow from measured text sizes
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER [TEST-DATA-FOLDER]\n", argv[0]);
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral(".")))
        return 1;
    bool ok = true;
    // Every text size taken from the font metrics is measured by the line layout as well.
    TextSizeCalculator::setFontMetricsShortcutChecked(true);

    if (argc > 2) {
        QDirIterator it(QString::fromLocal8Bit(argv[2]), {QStringLiteral("*.xml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            MindMap map;
            if (!map.readFromData(file.readAll(), kGuid, MindMapFormatXml))
                continue;
            QString name = QDir(QString::fromLocal8Bit(argv[2])).relativeFilePath(path);
            name.replace(u'/', u'_');
            ok = dumpMap(out, QStringLiteral("fixture_") + name, map) && ok;
        }
    }
    {
        MindMap original;
        test::buildRichMap(original);
        // Its elements get random GUIDs: numbered ones make the document the same on every run.
        QByteArray document = QvrxMindMapWriter::writeMindMap(&original);
        static const QRegularExpression randomGuid(QStringLiteral("guid=\"[A-Za-z0-9_-]{22}\""));
        QString text = QString::fromUtf8(document);
        int number = 0;
        for (QRegularExpressionMatch m = randomGuid.match(text); m.hasMatch();
             m = randomGuid.match(text, m.capturedStart() + 1))
            text.replace(m.capturedStart(), m.capturedLength(),
                         QStringLiteral("guid=\"G%1\"").arg(++number, 21, 10, QLatin1Char('0')));
        MindMap map;
        map.readFromData(text.toUtf8(), kGuid, MindMapFormatXml);
        ok = dumpMap(out, QStringLiteral("rich"), map) && ok;
    }
    {
        MindMap map;
        buildAwkwardTextMap(map);
        ok = dumpMap(out, QStringLiteral("awkward_texts"), map) && ok;
    }
    for (bench::MapShape shape : {bench::MapShape::Balanced, bench::MapShape::Deep, bench::MapShape::Wide})
        for (int count : {10000, 50000}) {
            MindMap map;
            bench::generateMap(map, shape, count, true);
            map.rethinkCentralThemes();
            map.validateElementStates();
            ok = dumpMap(out, QStringLiteral("generated_%1_%2").arg(bench::mapShapeName(shape)).arg(count),
                         map) &&
                 ok;
        }
    const TextSizeCalculator::ShortcutCheck check = TextSizeCalculator::fontMetricsShortcutCheck();
    std::fprintf(stderr,
                 "text sizes from the font metrics: %lld checked against the line layout, %lld differ\n",
                 static_cast<long long>(check.checked), static_cast<long long>(check.mismatches));
    return ok && check.mismatches == 0 ? 0 : 1;
}

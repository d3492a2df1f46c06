// A note's text taken from its editor as the note panel commits it, beside Qt reading the same
// document as plain text:
// - a note of 2,000 and of 20,000 lines turned into the stored note (the editor's runs, then the
//   markup) (goal: the 20,000-line figure at most 15 times the 2,000-line one: the work grows with
//   the note, not with its square, which made it 100 times);
// - the 20,000-line figure beside Qt's plain text of that note (no goal: what the runs and the
//   markup add);
// - a formatted note of 2,000 and of 20,000 lines, a bold word in each, read from its markup as the
//   note panel shows it (goal: the 20,000-line figure at most 50 times the 2,000-line one, where
//   setting each word's range walked every run before it: 140 times, two and a half minutes; the
//   larger note's memory alone makes it 20 to 35 times on a busy machine).
// The ratios, of real time, are printed after the run.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTextDocument>

#include <optional>

#include "base/attributed_string.h"
#include "canvas/text_storage_converter.h"
#include "model/rich_text_span_parser.h"
#include "private_user_state.h"
#include "ratio_report.h"

using namespace quorvix;
using namespace quorvix::bench;

namespace {

// A plain note of that many lines, as the editor holds it.
QString noteText(int lines) {
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("Line %1 with a few words to make it as long as a line of a note\n").arg(i);
    text.chop(1);
    return text;
}

// The editor's document of the plain note the benchmark names; false when it is not that note.
bool namedNote(benchmark::State &state, QTextDocument &document) {
    const int lines = int(state.range(0));
    document.setPlainText(noteText(lines));
    return expectInput(state, "lines", document.blockCount(), lines);
}

void BM_NoteToStoredText(benchmark::State &state) {
    QTextDocument document;
    if (!namedNote(state, document))
        return;
    const QString expected = document.toPlainText();
    for (auto _ : state) {
        bool plain = false;
        const QString stored = RichTextSpanParser::attributedStringToMarkup(
            TextStorageConverter::attributedString(&document), std::nullopt, FontStyle(0), &plain);
        if (!plain || stored != expected) {
            state.SkipWithError("the note did not come back as the plain text it is");
            return;
        }
    }
}
BENCHMARK(BM_NoteToStoredText)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Reference: Qt's plain text of the same document.
void BM_NotePlainText(benchmark::State &state) {
    QTextDocument document;
    if (!namedNote(state, document))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(document.toPlainText());
}
BENCHMARK(BM_NotePlainText)->Arg(20000)->Unit(benchmark::kMillisecond);

// A formatted note of that many lines, a bold word in each, as it is stored.
QString formattedNote(int lines, const QFont &font) {
    QFont bold = font;
    bold.setBold(true);
    TextAttributes plain;
    plain.font = font;
    TextAttributes strong;
    strong.font = bold;
    AttributedString text;
    for (int i = 0; i < lines; ++i) {
        text.append(QStringLiteral("%1Line %2 with a ").arg(i == 0 ? QString() : QStringLiteral("\n")).arg(i),
                    plain);
        text.append(QStringLiteral("bold"), strong);
        text.append(QStringLiteral(" word in it"), plain);
    }
    bool isPlain = true;
    return RichTextSpanParser::attributedStringToMarkup(text, std::nullopt, FontStyle(0), &isPlain);
}

void BM_FormattedNoteShown(benchmark::State &state) {
    const int lines = int(state.range(0));
    const QFont font;
    const QString markup = formattedNote(lines, font);
    if (!expectInput(state, "lines", double(markup.count(QLatin1Char('\n')) + 1), lines))
        return;
    for (auto _ : state) {
        const AttributedString shown =
            RichTextSpanParser::markupToAttributedString(markup, font, FontStyle(0));
        // A plain and a bold run a line, the last line's tail a run of its own.
        if (shown.runs().size() != 2 * lines + 1) {
            state.SkipWithError("the note's bold words did not come back as runs of their own");
            return;
        }
    }
}
BENCHMARK(BM_FormattedNoteShown)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    return runBenchmarks({{"a 20,000-line note stored ÷ a 2,000-line one", "BM_NoteToStoredText/20000",
                           "BM_NoteToStoredText/2000", 15},
                          {"a 20,000-line note stored ÷ its plain text", "BM_NoteToStoredText/20000",
                           "BM_NotePlainText/20000", 0},
                          {"a formatted 20,000-line note shown ÷ a 2,000-line one",
                           "BM_FormattedNoteShown/20000", "BM_FormattedNoteShown/2000", 50}});
}

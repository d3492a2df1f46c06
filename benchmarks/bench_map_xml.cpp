// Writing and reading the map document of generated maps, each beside libxml2 doing only its own
// part on a document of the same size: serialising the same tree, and merely parsing the same bytes.
// The ratios map ÷ libxml2 and the growth from 10,000 to 50,000 topics are what to read.
//
// The figures in a ratio are each repeated, and the medians of the repetitions are compared: a read
// of 50,000 topics makes only one or two iterations in the usual half second, and on a shared
// machine one disturbed iteration moved a growth by a whole unit (the least repetition moved it as
// much: one undisturbed repetition of one size and none of the other). Every timed write and read does the
// same work at both sizes: one untimed before the timed ones (the writer's kept arrays made, the map read
// over a map of its own size), and each checked to be what it names.
#include "base/text_size_calculator.h"
#include "core/initialize_core.h"
#include "formats/document/qvrx_mind_map_reader.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "map_generator.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "platform/memory_tuning.h"
#include "private_user_state.h"
#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QGuiApplication>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace quorvix;

namespace {

struct Fixture {
    std::unique_ptr<MindMap> map;
    QByteArray document;
};

// Released before the application object goes away.
std::map<int, Fixture> &fixtures() {
    static std::map<int, Fixture> all;
    return all;
}

Fixture &fixtureFor(int count) {
    Fixture &fixture = fixtures()[count];
    if (!fixture.map) {
        fixture.map = std::make_unique<MindMap>();
        bench::generateMap(*fixture.map, bench::MapShape::Balanced, count, true);
        fixture.map->rethinkCentralThemes();
        fixture.map->validateElementStates();
        fixture.document = QvrxMindMapWriter::writeMindMap(fixture.map.get());
    }
    return fixture;
}

constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS;

void BM_WriteMap(benchmark::State &state) {
    Fixture &fixture = fixtureFor(int(state.range(0)));
    if (!bench::expectTopics(state, fixture.map.get(), state.range(0)))
        return;
    // The first write makes the arrays later ones reuse; it writes the document the fixture holds.
    if (QvrxMindMapWriter::writeMindMap(fixture.map.get()) != fixture.document) {
        state.SkipWithError("the map writer does not write the same document twice");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(QvrxMindMapWriter::writeMindMap(fixture.map.get()));
    state.counters["bytes"] = double(fixture.document.size());
}

// libxml2 serialising an already built tree of the same document: the same bytes as the writer's,
// but for the byte order mark, which is checked before the timed runs.
void BM_SerialiseRawLibxml2(benchmark::State &state) {
    Fixture &fixture = fixtureFor(int(state.range(0)));
    if (!bench::expectTopics(state, fixture.map.get(), state.range(0)))
        return;
    xmlDocPtr doc = xmlReadMemory(fixture.document.constData(), int(fixture.document.size()), nullptr,
                                  nullptr, kParseOptions);
    {
        xmlChar *out = nullptr;
        int size = 0;
        xmlDocDumpFormatMemoryEnc(doc, &out, &size, "UTF-8", 1);
        const QByteArray written =
            fixture.document.startsWith("\xEF\xBB\xBF") ? fixture.document.mid(3) : fixture.document;
        const bool same = out && QByteArrayView(reinterpret_cast<const char *>(out), size) == written;
        xmlFree(out);
        if (!same) {
            xmlFreeDoc(doc);
            state.SkipWithError("libxml2 does not write the same document as the map writer");
            return;
        }
    }
    for (auto _ : state) {
        xmlChar *out = nullptr;
        int size = 0;
        xmlDocDumpFormatMemoryEnc(doc, &out, &size, "UTF-8", 1);
        benchmark::DoNotOptimize(size);
        xmlFree(out);
    }
    xmlFreeDoc(doc);
}

// A reload: the map read again over itself, its texts' sizes remembered from the read before the
// timed ones (without it, a size measured once would time a first read into an empty map).
void BM_ReadMap(benchmark::State &state) {
    Fixture &fixture = fixtureFor(int(state.range(0)));
    MindMap target;
    if (!target.readFromData(fixture.document, QString(), MindMapFormatXml)) {
        state.SkipWithError("the map was not read");
        return;
    }
    for (auto _ : state) {
        if (!target.readFromData(fixture.document, QString(), MindMapFormatXml)) {
            state.SkipWithError("the map was not read");
            break;
        }
    }
    bench::expectTopics(state, &target, state.range(0));
}

// The same as the first open of the map: no text size remembered from an earlier load. Each timed
// read goes over the map the one before read, the first one too (a read into an empty map frees
// nothing, and at 50,000 topics it would be every other iteration).
void BM_ReadMapFirstOpen(benchmark::State &state) {
    Fixture &fixture = fixtureFor(int(state.range(0)));
    MindMap target;
    if (!target.readFromData(fixture.document, QString(), MindMapFormatXml)) {
        state.SkipWithError("the map was not read");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        TextSizeCalculator::instance().clearCache();
        state.ResumeTiming();
        if (!target.readFromData(fixture.document, QString(), MindMapFormatXml)) {
            state.SkipWithError("the map was not read");
            break;
        }
    }
    bench::expectTopics(state, &target, state.range(0));
}

// Copies an element with its attributes and children into a new tree.
void copyInto(xmlDocPtr doc, xmlNodePtr parent, xmlNodePtr source) {
    for (xmlNodePtr child = source->children; child; child = child->next) {
        if (child->type == XML_TEXT_NODE) {
            xmlAddChild(parent, xmlNewDocText(doc, child->content));
            continue;
        }
        if (child->type != XML_ELEMENT_NODE)
            continue;
        xmlNodePtr copy = xmlNewChild(parent, nullptr, child->name, nullptr);
        for (xmlAttrPtr attr = child->properties; attr; attr = attr->next) {
            xmlChar *value = xmlNodeListGetString(source->doc, attr->children, 1);
            xmlNewProp(copy, attr->name, value);
            xmlFree(value);
        }
        copyInto(doc, copy, child);
    }
}

// libxml2 building a tree of the same elements and attributes, serialising and
// freeing it: the raw cost of making the same document with libxml2 alone.
void BM_BuildAndSerialiseRawLibxml2(benchmark::State &state) {
    Fixture &fixture = fixtureFor(int(state.range(0)));
    xmlDocPtr source = xmlReadMemory(fixture.document.constData(), int(fixture.document.size()), nullptr,
                                     nullptr, kParseOptions);
    xmlNodePtr sourceRoot = xmlDocGetRootElement(source);
    for (auto _ : state) {
        xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
        xmlNodePtr root = xmlNewNode(nullptr, sourceRoot->name);
        xmlDocSetRootElement(doc, root);
        copyInto(doc, root, sourceRoot);
        xmlChar *out = nullptr;
        int size = 0;
        xmlDocDumpFormatMemoryEnc(doc, &out, &size, "UTF-8", 1);
        benchmark::DoNotOptimize(size);
        xmlFree(out);
        xmlFreeDoc(doc);
    }
    xmlFreeDoc(source);
}

// The document read into the model only, without the load completion that
// measures every topic's text and lays the map out.
void BM_ReadMapDocumentOnly(benchmark::State &state) {
    Fixture &fixture = fixtureFor(int(state.range(0)));
    MindMap target;
    if (!target.readFromData(fixture.document, QString(), MindMapFormatXml)) {
        state.SkipWithError("the map was not read");
        return;
    }
    for (auto _ : state) {
        target.beginLoading();
        const bool ok = QvrxMindMapReader::readMindMap(&target, fixture.document);
        state.PauseTiming();
        target.loadingCompleted();
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("the map was not read");
            break;
        }
    }
    bench::expectTopics(state, &target, state.range(0));
}

// libxml2 merely parsing the same bytes into a tree. One parse before the timed ones, so that the
// reference does not depend on how much memory the benchmarks before it left to reuse.
void BM_ParseRawLibxml2(benchmark::State &state) {
    Fixture &fixture = fixtureFor(int(state.range(0)));
    xmlFreeDoc(xmlReadMemory(fixture.document.constData(), int(fixture.document.size()), nullptr, nullptr,
                             kParseOptions));
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(fixture.document.constData(), int(fixture.document.size()), nullptr,
                                      nullptr, kParseOptions);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
}

// Each figure of a ratio: repeated, the median of its repetitions compared.
constexpr int kRepetitions = 9;

void repeated(benchmark::internal::Benchmark *benchmark) {
    benchmark->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
}

// The name of a repeated figure in the results.
std::string figure(const char *benchmark, int topics) {
    return std::string(benchmark) + "/" + std::to_string(topics) + "/repeats:" + std::to_string(kRepetitions);
}

} // namespace

BENCHMARK(BM_WriteMap)->Apply(repeated);
BENCHMARK(BM_SerialiseRawLibxml2)->Apply(repeated);
BENCHMARK(BM_BuildAndSerialiseRawLibxml2)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMap)->Apply(repeated);
BENCHMARK(BM_ReadMapFirstOpen)->Apply(repeated);
BENCHMARK(BM_ReadMapDocumentOnly)->Apply(repeated);
BENCHMARK(BM_ParseRawLibxml2)->Apply(repeated);

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    // As the application sets its allocator up; QUORVIX_DEFAULT_MALLOC=1 measures without.
    if (qEnvironmentVariableIsEmpty("QUORVIX_DEFAULT_MALLOC"))
        keepFreedMemoryForReuse();
    // As the model tests: topics stay where the generator puts them unless a benchmark lays out.
    initializeCore(CoreService::AllButLayout);
    // The repetitions of all figures are taken in a shuffled order unless the command line says
    // otherwise: a 50,000-topic read is bound by memory, which the machine's other work slows more
    // than a 10,000-topic read held in the cache, so the two sizes are measured side by side over
    // the whole run rather than one after the other.
    std::vector<char *> arguments(argv, argv + argc);
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    const char *const *given = std::find_if(argv, argv + argc, [](const char *argument) {
        return std::strncmp(argument, "--benchmark_enable_random_interleaving", 38) == 0;
    });
    const bool shuffled = given == argv + argc || std::strcmp(*given + 38, "=true") == 0;
    if (given == argv + argc)
        arguments.insert(arguments.begin() + 1, interleaving);
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    // Each figure beside its libxml2 floor at both sizes, then its growth.
    struct Figure {
        const char *label;
        const char *benchmark;
        const char *floor;
        double goal;
    };
    const Figure figures[] = {
        {"first open (read + sizing) ÷ bare parse", "BM_ReadMapFirstOpen", "BM_ParseRawLibxml2", 3},
        {"reload (sizes remembered) ÷ bare parse", "BM_ReadMap", "BM_ParseRawLibxml2", 3},
        {"map writer ÷ libxml2 serialising the built tree", "BM_WriteMap", "BM_SerialiseRawLibxml2", 2},
    };
    std::vector<bench::Ratio> ratios;
    for (const Figure &f : figures)
        for (const auto &[topics, size] : {std::pair{10000, ", 10k"}, std::pair{50000, ", 50k"}})
            ratios.push_back(
                {f.label + std::string(size), figure(f.benchmark, topics), figure(f.floor, topics), f.goal});
    ratios.push_back({"document read only ÷ bare parse, 50k", figure("BM_ReadMapDocumentOnly", 50000),
                      figure("BM_ParseRawLibxml2", 50000), 0});
    for (const auto &[label, benchmark] :
         {std::pair{"first open", "BM_ReadMapFirstOpen"}, std::pair{"reload", "BM_ReadMap"},
          std::pair{"map writer", "BM_WriteMap"}})
        ratios.push_back(
            {std::string("growth 50k/10k: ") + label, figure(benchmark, 50000), figure(benchmark, 10000), 5});
    bench::RatioReporter reporter(std::move(ratios));
    reporter.setNote("Each time below: the median of " + std::to_string(kRepetitions) +
                     " repetitions (real time, ms), each repetition the mean of its iterations" +
                     (shuffled ? "; the repetitions of all figures taken in a shuffled order." : "."));
    const int status = quorvix::bench::runBenchmarks(reporter);
    benchmark::Shutdown();
    fixtures().clear();
    return status;
}

// Parsing and writing a generated document of N elements with a few attributes each, through
// XmlDocument/XmlElement and through libxml2 directly, side by side: the ratio of the two is the
// wrapper's overhead.
#include "platform/xml_document.h"
#include "platform/xml_element.h"

#include <benchmark/benchmark.h>

#include "private_user_state.h"
#include "ratio_report.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <QByteArray>
#include <QString>

using namespace quorvix;

namespace {

// A map-like tree: topics nested four to a parent, each with id, position, text and style attributes.
QByteArray generatedDocument(int count) {
    XmlDocument doc("quorvix-mindmaps");
    XmlElement root = doc.rootElement();
    root.setAttributeUtf8("doc-version", "3");
    QList<XmlElement> parents{root};
    for (int i = 0; i < count; ++i) {
        // Entry 0 of parents is the root and entry k + 1 is topic k, so topics 0 to 3 go under the
        // root, 4 to 7 under topic 0 and 8 to 11 under topic 1.
        XmlElement parent = parents[i / 4 < parents.size() ? i / 4 : parents.size() - 1];
        XmlElement node = parent.addChild("node");
        node.setAttributeUtf8("id", QByteArray::number(i));
        node.setAttributeUtf8("x", QByteArray::number(i * 1.5, 'f', 2));
        node.setAttributeUtf8("y", QByteArray::number(i * -0.75, 'f', 2));
        node.setAttribute("text", QStringLiteral("Topic %1 with some words").arg(i));
        node.setAttributeUtf8("shape", "qbsRoundRect");
        parents.append(node);
    }
    return doc.toData();
}

// The first call builds both documents, whichever is asked for, so callers fetch theirs before the
// timed loop. A count other than 10000 gets the document of 50000.
const QByteArray &documentFor(int count) {
    static QByteArray small = generatedDocument(10000);
    static QByteArray large = generatedDocument(50000);
    return count == 10000 ? small : large;
}

// Only the raw benchmark passes these; the wrapper is given no options here, so a difference in
// parser settings would show in the ratio too.
constexpr int rawParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;

// Reading: parse, then visit every element and read its attributes the way a reader does.
long long visitWrapper(XmlElement e) {
    // Must add up the same things as visitRaw, or the pair would compare different work. Topic 12
    // adds 2 for its id, 24 for "Topic 12 with some words" and 1 for having an x: 27, plus
    // whatever its children add.
    long long sum = 0;
    for (XmlElement child : e.children("node")) {
        if (auto id = child.attributeView("id"))
            sum += id->size();
        if (auto text = child.attributeView("text"))
            sum += text->size();
        sum += child.attributeView("x") ? 1 : 0;
        sum += visitWrapper(child);
    }
    return sum;
}

long long visitRaw(xmlNode *e) {
    long long sum = 0;
    for (xmlNode *child = e->children; child; child = child->next) {
        // In libxml2's tree the white space between elements is a text node among their siblings,
        // so it has to be passed over.
        if (child->type != XML_ELEMENT_NODE || xmlStrcmp(child->name, BAD_CAST "node") != 0)
            continue;
        // libxml2 keeps an attribute's value in a text node below it; an empty value can lack that
        // node, hence the test before its content is read.
        for (const char *name : {"id", "text"})
            if (xmlAttr *a = xmlHasProp(child, BAD_CAST name); a && a->children)
                sum += xmlStrlen(a->children->content);
        sum += xmlHasProp(child, BAD_CAST "x") ? 1 : 0;
        sum += visitRaw(child);
    }
    return sum;
}

void BM_ParseWrapper(benchmark::State &state) {
    const QByteArray &data = documentFor(int(state.range(0)));
    for (auto _ : state) {
        // The document goes out of scope within each pass, so its teardown is timed, as xmlFreeDoc
        // is on the raw side.
        XmlDocument doc = XmlDocument::fromData(data);
        benchmark::DoNotOptimize(visitWrapper(doc.rootElement()));
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}

void BM_ParseRawLibxml2(benchmark::State &state) {
    const QByteArray &data = documentFor(int(state.range(0)));
    for (auto _ : state) {
        xmlDoc *doc = xmlReadMemory(data.constData(), int(data.size()), nullptr, nullptr, rawParseOptions);
        benchmark::DoNotOptimize(visitRaw(xmlDocGetRootElement(doc)));
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}

// Writing: build the tree from scratch and serialise it with indentation.
void BM_BuildAndWriteWrapper(benchmark::State &state) {
    const int count = int(state.range(0));
    const QString text = QStringLiteral("Topic with some words");
    for (auto _ : state) {
        XmlDocument doc("quorvix-mindmaps");
        XmlElement root = doc.rootElement();
        XmlElement parent = root;
        for (int i = 0; i < count; ++i) {
            // Every fourth node starts again at the root and the others nest in the one before: 0
            // to 3 form a chain, 4 begins the next. The raw version has to follow the same rule
            // for the trees to match.
            XmlElement node = (i % 4 == 0 ? root : parent).addChild("node");
            node.setAttributeUtf8("id", QByteArray::number(i));
            node.setAttributeUtf8("x", "12.50");
            node.setAttributeUtf8("y", "-3.25");
            node.setAttribute("text", text);
            node.setAttributeUtf8("shape", "qbsRoundRect");
            parent = node;
        }
        benchmark::DoNotOptimize(doc.toData().size());
    }
}

void BM_BuildAndWriteRawLibxml2(benchmark::State &state) {
    const int count = int(state.range(0));
    // Converted once, outside the timing, while the wrapper is handed a QString for each node;
    // what it does with that counts as its overhead.
    const QByteArray text = QStringLiteral("Topic with some words").toUtf8();
    for (auto _ : state) {
        xmlDoc *doc = xmlNewDoc(BAD_CAST "1.0");
        xmlNode *root = xmlNewDocNode(doc, nullptr, BAD_CAST "quorvix-mindmaps", nullptr);
        xmlDocSetRootElement(doc, root);
        xmlNode *parent = root;
        for (int i = 0; i < count; ++i) {
            xmlNode *node = xmlNewChild(i % 4 == 0 ? root : parent, nullptr, BAD_CAST "node", nullptr);
            // xmlSetProp copies the value, so the temporary byte array may end with the statement.
            xmlSetProp(node, BAD_CAST "id", BAD_CAST QByteArray::number(i).constData());
            xmlSetProp(node, BAD_CAST "x", BAD_CAST "12.50");
            xmlSetProp(node, BAD_CAST "y", BAD_CAST "-3.25");
            xmlSetProp(node, BAD_CAST "text", BAD_CAST text.constData());
            xmlSetProp(node, BAD_CAST "shape", BAD_CAST "qbsRoundRect");
            parent = node;
        }
        // The dump allocates this buffer and leaves it to the caller to release with xmlFree,
        // apart from the tree.
        xmlChar *out = nullptr;
        int size = 0;
        xmlDocDumpFormatMemoryEnc(doc, &out, &size, "UTF-8", 1);
        benchmark::DoNotOptimize(size);
        xmlFree(out);
        xmlFreeDoc(doc);
    }
}

} // namespace

// The parse sizes have to be the two that documentFor builds.
BENCHMARK(BM_ParseWrapper)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseRawLibxml2)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAndWriteWrapper)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAndWriteRawLibxml2)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    return quorvix::bench::runBenchmarkProgram(argc, argv);
}

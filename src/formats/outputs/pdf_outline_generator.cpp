/*
 * Lays out the topics of a map as lines of text and paints them page by page into a PDF.
 * writeOutline() sets up the writer and painter, buildOutline() walks the topics, and emitLine()
 * breaks each text into lines and moves m_currentTop, the height reached on the current page,
 * downwards. A page is turned by flushCurrentPage() and then startNewPage(), in that order,
 * because the connecting lines of the old page have to be drawn before the position is reset. A
 * topic's text is placed first and its icons and lines after it, since placing the text may turn
 * the page.
 */
#include "formats/outputs/pdf_outline_generator.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "base/page_format.h"
#include "layout/image_utils.h"
#include "layout/mind_map_paint_selection.h"
#include "layout/progress_icon_painter.h"
#include "layout/rendering/render_progress.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "platform/string_table.h"
#include "styles/rgb_normalization.h"
#include "styles/style_sheet.h"

namespace quorvix {

namespace {

constexpr double LevelIndent = 11.25;
constexpr double X0 = PrintPageMargin;
// The width a topic's text keeps however deep it lies: a branch deeper than the page is wide has
// its deeper levels lined up under the last level that leaves this much room, instead of each
// level pushing the text further until it lies beside the page.
constexpr double MinimumTextWidth = 144;

QuorvixError outlineError(const char *reasonKey) {
    return QuorvixErrorWithDetails(ExportFailedError, localizedString(QStringLiteral("export_failed_error")),
                                   localizedString(QString::fromLatin1(reasonKey)));
}

// One line of a topic: line breaks become spaces.
QString singleLine(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar c :
         {QChar(u'\n'), QChar(u'\r'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator)})
        text.replace(c, u' ');
    return text;
}

} // namespace

PdfOutlineGenerator::PdfOutlineGenerator(MindMap *map, bool selectionOnly, OutlineOptions options,
                                         int pageFormat)
    : m_selection(MindMapPaintSelection::mindMapPaintSelection(map, selectionOnly)), m_options(options),
      m_pageSize(pageFormatSize(pageFormat)),
      m_pageBounds(PrintPageMargin, PrintPageMargin, m_pageSize.width() - PrintPageMargins,
                   m_pageSize.height() - PrintPageMargins),
      m_progressIconPainter(std::make_unique<ProgressIconPainter>()) {
    // Two steps are held back besides the minimum width, since checkboxes and notes push text
    // further right. Bounds 539 wide give (539 - 144 - 22.5) / 11.25 = 33.1, so level 33 is the
    // last with its own indent; a very narrow page gives 0.
    m_deepestIndentedLevel =
        std::max(0, int((m_pageBounds.width() - MinimumTextWidth - 2 * LevelIndent) / LevelIndent));
    m_topicFont = StyleSheet::outlineFont();
    m_noteFont = m_topicFont;
    m_noteFont.setBold(false);
    m_noteFont.setWeight(QFont::Normal);
    m_progressIconPainter->setGrayScale(true);
    m_calendarIcon = ImageUtils::imageNamed(QStringLiteral("ic8_48_calendar"), QString());
    m_title = map ? map->singleLineTitle() : QString();
}

// Defined here, where the types held by the unique_ptr members are complete; the header only
// declares them.
PdfOutlineGenerator::~PdfOutlineGenerator() = default;

QByteArray PdfOutlineGenerator::pdfOutlineDataWithMindMap(MindMap *map, bool selectionOnly,
                                                          OutlineOptions options, int pageFormat,
                                                          QuorvixError *error) {
    PdfOutlineGenerator generator(map, selectionOnly, options, pageFormat);
    return generator.generateOutline(error);
}

QByteArray PdfOutlineGenerator::generateOutline(QuorvixError *error) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!writeOutline(&buffer, error))
        return QByteArray();
    return data;
}

bool PdfOutlineGenerator::writeOutline(QIODevice *device, QuorvixError *error, RenderProgress *progress) {
    m_pageCount = 0;
    QPdfWriter writer(device);
    // At 72 dots per inch a painter unit is one point, so sizes and indents can be used as
    // coordinates unchanged.
    writer.setResolution(72);
    writer.setCreator(QStringLiteral("Quorvix"));
    writer.setTitle(m_title);
    const QPageLayout layout(QPageSize(m_pageSize.toSize(), QString(), QPageSize::ExactMatch),
                             QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!device || !writer.setPageLayout(layout) || !painter.begin(&writer)) {
        setError(error, outlineError("export_pdf_error"));
        return false;
    }
    m_writer = &writer;
    m_painter = &painter;
    m_topicLineHeight = QFontMetricsF(m_topicFont, &writer).lineSpacing();
    const bool built = buildOutline(progress);
    // Ending the painter completes the PDF and must happen while the writer still exists, on
    // cancellation too. The members below point at local objects, so they are cleared before the
    // method returns.
    const bool ended = painter.end();
    m_writer = nullptr;
    m_painter = nullptr;
    m_cellNode = nullptr;
    if (!built) {
        setError(error, outlineError("export_cancelled_error"));
        return false;
    }
    if (!ended || m_pageCount == 0) {
        setError(error, outlineError("export_pdf_error"));
        return false;
    }
    return true;
}

bool PdfOutlineGenerator::buildOutline(RenderProgress *progress) {
    QList<MindMapNode *> topics;
    for (MindMapNode *root : m_selection->roots())
        root->collectNodeAndChildrenInArray(topics);
    // Opened before the check for topics, so an empty selection still gives one blank page and
    // counts as a success.
    startNewPage();
    if (topics.isEmpty()) {
        flushCurrentPage();
        return true;
    }
    // Side of the checkbox, and with the gap the room it takes: a line height of 14 gives 9.8 and
    // 13.4.
    const double s = m_topicLineHeight * 0.7;
    const double room = s + 3.6;
    const bool filtered = m_options & OutlineFilterBits;
    for (qsizetype i = 0; i < topics.size(); ++i) {
        MindMapNode *node = topics.at(i);
        if (progress && (i % 64) == 0) {
            progress->setFraction(double(i) / double(topics.size()));
            if (progress->isCancelled())
                return false;
        }
        if ((m_options & OutlineOnlyNotes) && !node->hasNote())
            continue;
        if (!(m_options & OutlineHiddenTopics) && !node->isVisible())
            continue;
        // Filters add up: a topic must pass each one that is on. The unchecked filter has an
        // effect only together with this one.
        if (m_options & OutlineOnlyCheckboxes) {
            if (!node->showCheckbox())
                continue;
            if ((m_options & OutlineOnlyUnchecked) && node->checkedState())
                continue;
        }
        if ((m_options & OutlineOnlyDates) && !node->hasDate())
            continue;

        double indent = (m_options & OutlineHierarchy)
                            ? std::min(node->nodeLevel(), m_deepestIndentedLevel) * LevelIndent
                            : 0;
        const bool checkbox = (m_options & OutlineCheckboxes) && node->showCheckbox();
        if (checkbox)
            indent += room;
        QString text = singleLine(node->displayText().string());
        if (text.isEmpty())
            text = localizedString(QStringLiteral("outline_cell_empty_topic"));
        if (m_options & OutlineNumbering)
            text = node->calcAutoNumberPath() + QLatin1Char(' ') + text;

        QRectF r = emitLine(text, m_topicFont, indent, false);
        if (checkbox)
            drawCheckbox(node, QPointF(r.x() - s - 3.6, r.y() + (m_topicLineHeight - s) * 0.5), s);
        if ((m_options & OutlineDates) && node->hasDate()) {
            const QRectF d = drawDateIcon(node, indent);
            r.setHeight(r.height() + d.height());
        }
        // The title or date may have turned the page and set the flag. Cleared here, it afterwards
        // tells whether the note turned a page.
        m_pageFlushed = false;
        if ((m_options & OutlineNotes) && node->hasNote()) {
            // While m_cellNode is set, a page turn draws this topic's connecting lines on the page
            // being left and moves m_topicRect to the top of the next.
            m_cellNode = node;
            m_topicRect = r;
            m_currentTop += 2.25;
            QString note = node->noteAsPlainText().trimmed();
            note.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            note.replace(u'\n', QChar::LineSeparator);
            emitLine(note, m_noteFont, indent + LevelIndent, true);
            m_cellNode = nullptr;
            // The topic's own line is on an earlier page, so its connecting lines on this one
            // start at the top and have no text to point to.
            if (m_pageFlushed)
                r = QRectF(r.x(), m_pageBounds.top(), r.width(), 0);
            else
                m_currentTop += 3.6;
        } else {
            m_cellNode = nullptr;
            m_currentTop += 3.6;
        }
        if (!filtered)
            drawHierarchyLines(node, r);
    }
    flushCurrentPage();
    if (progress)
        progress->setFraction(1.0);
    return true;
}

void PdfOutlineGenerator::startNewPage() {
    if (m_pageCount > 0)
        m_writer->newPage();
    ++m_pageCount;
    m_currentTop = m_pageBounds.top();
    // A note running on from the page before: its topic's lines start at the top.
    if (m_cellNode)
        m_topicRect = QRectF(m_topicRect.x(), m_pageBounds.top(), m_topicRect.width(), 0);
}

void PdfOutlineGenerator::checkNewPage(double height) {
    // With a bottom of 800, a block of 14 starting at 780 stays; starting at 790 it would reach
    // 804 and moves to the next page.
    if (m_currentTop + height > writableBottom()) {
        flushCurrentPage();
        startNewPage();
    }
}

void PdfOutlineGenerator::flushCurrentPage() {
    if (m_cellNode && !(m_options & OutlineFilterBits))
        drawHierarchyLines(m_cellNode, m_topicRect);
    // Set after the drawing, so the page where the topic stands gets its branch tick and the pages
    // its note runs on to do not.
    m_pageFlushed = true;
}

QRectF PdfOutlineGenerator::emitLine(const QString &text, const QFont &font, double indent, bool allowPage) {
    m_currentIndent = indent;
    const double fullHeight = m_pageSize.height() - PrintPageMargins;
    double firstHeight = fullHeight;
    if (allowPage) {
        // A note may split over pages, but only if enough room is left. With a margin of 20 and 30
        // points left, 30 - 20 = 10 is under 20, so the full height is allowed and checkNewPage()
        // turns the page if the text needs it.
        firstHeight = writableBottom() - m_currentTop - PrintPageMargin;
        if (firstHeight < PrintPageMargin)
            firstHeight = fullHeight;
    }
    const double width = std::max(1.0, m_pageBounds.width() - indent);

    QTextLayout layout(text, font, m_writer);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    double y = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();

    // Lines into containers: the first of `firstHeight`, every later one a full page.
    QRectF result;
    const int lineCount = layout.lineCount();
    int next = 0;
    bool first = true;
    m_painter->setPen(Qt::black);
    // Runs at least once. The first container may stay empty when its first line is too tall;
    // every later one takes at least one line, so the loop ends.
    while (first || next < lineCount) {
        const double cap = first ? firstHeight : fullHeight;
        const int begin = next;
        double used = 0, usedWidth = 0;
        while (next < lineCount) {
            const QTextLine line = layout.lineAt(next);
            // A line taller than a whole page still gets a page of its own.
            if (used + line.height() > cap && !(next == begin && !first))
                break;
            used += line.height();
            usedWidth = std::max(usedWidth, line.naturalTextWidth());
            ++next;
        }
        if (first) {
            checkNewPage(used);
        } else {
            flushCurrentPage();
            startNewPage();
        }
        const QPointF origin(X0 + indent, m_currentTop);
        if (next > begin) {
            // Lines carry their y within the whole text. Taking off that of the first line drawn
            // puts it at the origin: lines at 700 and 714 with m_currentTop at 28 land at 28 and
            // 42.
            const double top = layout.lineAt(begin).y();
            for (int i = begin; i < next; ++i)
                layout.lineAt(i).draw(m_painter, origin - QPointF(0, top));
        }
        m_currentTop += used;
        // Overwritten for each part, so callers get the rectangle on the page where the text
        // ended.
        result = QRectF(origin, QSizeF(usedWidth, used));
        first = false;
    }
    return result;
}

void PdfOutlineGenerator::drawCheckbox(MindMapNode *node, const QPointF &origin, double size) {
    m_progressIconPainter->setProgress(node->progress());
    m_progressIconPainter->setCheckboxMode(node->checkboxMode());
    m_progressIconPainter->draw(*m_painter, QRectF(origin, QSizeF(size, size)));
}

QRectF PdfOutlineGenerator::drawDateIcon(MindMapNode *node, double indent) {
    const QRectF d = emitLine(node->dateText(), m_noteFont, indent + LevelIndent, false);
    // The icon sits in the step left free by the date text, so it is never wider than that step: a
    // date 20 high gives a side of 11.25, set 4.375 down.
    const double side = std::min(d.height(), LevelIndent);
    if (!m_calendarIcon.isNull() && side > 0)
        m_painter->drawImage(QRectF(X0 + indent, d.y() + (d.height() - side) * 0.5, side, side),
                             m_calendarIcon);
    return d;
}

void PdfOutlineGenerator::drawHierarchyLines(MindMapNode *node, const QRectF &r) {
    if (!(m_options & OutlineHierarchy) || (m_options & OutlineFilterBits))
        return;
    // Columns run down the middle of the indent step before a level's text: level 1 at X0 + 5.625,
    // level 2 at X0 + 16.875.
    const auto column = [](int level) { return X0 + (level - 0.5) * LevelIndent; };
    const int level = node->nodeLevel();
    // Levels lined up under the deepest indented one have no columns of their own.
    const int deepest = m_deepestIndentedLevel;
    QPainterPath path;
    // An ancestor with siblings still to come has its line carried down past this topic. Ancestors
    // too deep for a column are skipped without ending the walk, as shallower ones follow.
    for (MindMapNode *a = node->parent(); a && a->nodeLevel() >= 1; a = a->parent()) {
        if (a->nodeLevel() > deepest)
            continue;
        if (!a->isLastChild()) {
            path.moveTo(column(a->nodeLevel()), r.y());
            path.lineTo(column(a->nodeLevel()), m_currentTop);
        }
    }
    if (node->hasNote() && node->childCount() > 0 && level + 1 <= deepest) {
        path.moveTo(column(level + 1), m_pageFlushed ? m_pageBounds.top() : r.bottom() + 2.25);
        path.lineTo(column(level + 1), m_currentTop);
    }
    if (node->parent() && level <= deepest) {
        const double x = column(level), mid = r.y() + r.height() * 0.5;
        // A child with later siblings has its line run the full block; the last child's stops at
        // the middle of the text and turns right.
        if (!node->isLastChild()) {
            path.moveTo(x, r.y());
            path.lineTo(x, m_currentTop);
            if (!m_pageFlushed) {
                path.moveTo(x, mid);
                path.lineTo(x + 2.8125, mid);
            }
        } else if (!m_pageFlushed) {
            path.moveTo(x, r.y());
            path.lineTo(x, mid);
            path.lineTo(x + 2.8125, mid);
        }
    }
    if (path.isEmpty())
        return;
    m_painter->save();
    // With a brush set, drawPath() would also fill the corner shapes of the path.
    m_painter->setBrush(Qt::NoBrush);
    m_painter->setPen(QPen(materialColor(QStringLiteral("Grey500")).toQColor(), 0.45));
    m_painter->drawPath(path);
    m_painter->restore();
}

} // namespace quorvix

/*
 * Fills a map with topics, labels, an image, links, a group and styles, choosing values that are
 * easy to lose or mix up when written and read back. One inline function does it all, so several
 * test files can include it. It starts a new map in the one it is given, adds the topics first and
 * then what hangs on them, since labels, the cross link and the group need their topics to exist.
 * The map is validated at the very end, so a caller gets it ready to be written.
 */
#pragma once

// A map holding every kind of element the map document stores, for round-trip tests.
#include "model/cross_link.h"
#include "model/diagram_link.h"
#include "model/mind_map.h"
#include "model/mind_map_image.h"
#include "model/mind_map_relation.h"
#include "model/mind_map_text.h"
#include "model/node_group.h"
#include "model/node_hull_style.h"
#include "model/node_icon.h"
#include "styles/mind_map_style.h"
#include "styles/node_group_style.h"
#include "styles/node_style.h"
#include "styles/relation_style.h"
#include "styles/text_style.h"

#include <QDateTime>

namespace quorvix::test {

inline void buildRichMap(MindMap &map) {
    // The line break and the backslash test the escaping of texts; a reader that mixes the two up
    // would change this title.
    map.newMindMap(QString(), true, QStringLiteral("Central\ntheme \\ with break"));
    MindMapNode *theme = map.centralThemes().first().get();
    theme->setLocation(QPointF(10, 20));
    MindMapNode *a = map.addNode(theme, QPointF(200, -100));
    a->setText(QStringLiteral("First *topic*"), TextFormatMarkdown);
    a->setNote(QStringLiteral("Line one\nLine two"), TextFormatPlain);
    a->setIconName(QStringLiteral("flag"));
    a->setCheckboxMode(CheckboxProgress);
    a->setProgress(40);
    a->setDate(QDateTime(QDate(2024, 3, 15), QTime(0, 0)));
    // The "&" has to be escaped in XML and come back as a single character.
    a->linkToURL(QStringLiteral("https://example.org/a?b=c&d"));
    a->assureHullStyle();
    a->setLayout(LayoutStrictHorizontal, DirectionRight, FlowLtr);
    a->setVoiceMemo(QStringLiteral("memo-1"));
    {
        NodeStyle *style = a->style();
        // Each property is marked as customized next to the value it gets, so the values below
        // count as the topic's own and not as the sheet's.
        style->setPropCustomized(NodeStyle::FillColorBit, true);
        style->setFillColor(Color::fromRgb255(10, 20, 30));
        style->setPropCustomized(NodeStyle::BorderStyleBit, true);
        style->setBorderStyle(BorderCloud);
        style->setPropCustomized(NodeStyle::FontBit, true);
        style->setFontStyle(1);
        style->setFontScale(1.25);
    }
    MindMapNode *b = map.addNode(a, QPointF(400, -100));
    // This text holds the characters with a meaning in XML: angle brackets, ampersand and double
    // quotes.
    b->setText(QStringLiteral("Second <topic> & \"quotes\""), TextFormatPlain);
    b->setCheckboxMode(CheckboxCheck);
    // A finished checkbox complements the partial progress of 40 on the first topic.
    b->setProgress(100);
    b->linkToLocalMap(QStringLiteral("0123456789ABCDEF01234567"), QStringLiteral("elementGuid_0123456789"),
                      true);
    MindMapNode *c = map.addNode(theme, QPointF(-200, 80));
    c->setText(QStringLiteral("Third"), TextFormatPlain);
    c->setPaletteInfo(3);
    c->setIsHidden(true);
    MindMapNode *d = map.addNode(c, QPointF(-400, 80));
    // With this topic the map has texts in all three formats used here: plain, Markdown and rich.
    d->setText(QStringLiteral("Fourth"), TextFormatRich);
    // A null parent makes this a second central theme; with two of them, the choice of the main
    // one further down carries information.
    MindMapNode *second = map.addNode(nullptr, QPointF(900, 900));
    second->setText(QStringLiteral("Second theme"), TextFormatPlain);

    MindMapText *label = a->addText();
    label->setText(QStringLiteral("A label"), TextFormatPlain);
    label->setRelLocation(QPointF(5, -30));
    label->style()->setPropCustomized(TextStyle::CallOutBit, true);
    label->style()->setCallOut(CallOutLine);
    // The two identifiers differ, so storing them in swapped order would be noticed.
    MindMapImage *picture = a->addCustomImage(QStringLiteral("0123456789abcdef0123456789abcdef01234567"),
                                              QStringLiteral("fedcba9876543210fedcba9876543210fedcba98"));
    picture->setRelLocation(QPointF(0, -60));
    // The scale of 0.5 and the angle of 0.25 are exact in binary, so they survive being written as
    // text without rounding.
    picture->setScale(0.5);
    picture->setAngle(0.25);
    picture->setPositionLocked(true);
    picture->setImageLink(QStringLiteral("https://example.org/p.png"));
    b->parentRelation()->addText()->setText(QStringLiteral("On the line"), TextFormatMarkdown);
    // The path is marked as custom and then given its offset; the uneven values 12 and -7 show
    // swapped axes or a lost sign.
    b->parentRelation()->setHasCustomPath(true);
    b->parentRelation()->relationPath().setCustomOffset(QPointF(12, -7));
    b->parentRelation()->style()->setPropCustomized(RelationStyle::LineStyleBit, true);
    b->parentRelation()->style()->setLineStyle(PenDashedThin);

    // The link runs between topics of two different branches, so neither end is an ancestor of the
    // other.
    CrossLink *link = map.internalAddCrossLinkFromSource(b, d);
    link->setAsHierarchy(true);
    link->style()->setPropCustomized(RelationStyle::TargetArrowBit | RelationStyle::ColorBit, true);
    link->style()->setTargetArrowStyle(ArrowFilled);
    link->style()->setColor(Color::fromRgb255(255, 0, 0));
    link->addText()->setText(QStringLiteral("Link label"), TextFormatPlain);
    // The result is dropped on purpose: the call is there so that the link has its GUID before the
    // map is written. The group and the label get the same treatment.
    link->guid();

    // The group holds a topic together with its own child, and the topic is hidden.
    NodeGroup *group = map.createNodeGroupLoading({c, d});
    group->style()->setBorderStyle(GroupCloud);
    group->style()->setFillColor(Color::fromRgb255(0, 128, 0));
    group->guid();

    map.setCustomTitle(QStringLiteral("A custom\\title"));
    map.setAutoNumberStyle(AutoNumberInside);
    map.style()->setPropCustomized(MindMapStyleBase::ConnectionStyleBit, true);
    map.style()->setConnectionStyle(ConnectionBaseline);
    // The selected element is a label and not a topic, so a stored selection has to refer to
    // something that hangs on a topic.
    map.selectElement(label);
    label->guid();
    map.setMainCentralTheme(theme);
    // Validation comes last, after all elements and styles are in place.
    map.validateElementStates();
}

} // namespace quorvix::test

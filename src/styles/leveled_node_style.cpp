/*
 * Holds one NodeStyle per level, at least one, and listens to each, so a change in one level is
 * passed on as a change of the whole. Edits across several levels run in a batch and reach the
 * outer listener as one signal.
 */
#include "styles/leveled_node_style.h"

namespace quorvix {

LeveledNodeStyle::LeveledNodeStyle() {
    setNumberOfLevels(1);
}

// The level styles are shared and may outlive this object, so they must not keep pointing to it.
LeveledNodeStyle::~LeveledNodeStyle() {
    for (const auto &style : m_styles)
        style->setListener(nullptr);
}

void LeveledNodeStyle::setNumberOfLevels(int count) {
    if (count < 1 || count == m_styles.size())
        return;
    StyleUpdateBatch batch(this);
    while (m_styles.size() > count) {
        m_styles.last()->setListener(nullptr);
        m_styles.removeLast();
    }
    while (m_styles.size() < count) {
        auto style = std::make_shared<NodeStyle>();
        style->setListener(this);
        m_styles.append(style);
    }
    for (int i = 0; i < m_styles.size(); ++i)
        m_styles[i]->setLevel(i);
    changed();
}

bool LeveledNodeStyle::deleteLevelAtIndex(int index) {
    if (m_styles.size() < 2)
        return false;
    StyleUpdateBatch batch(this);
    // Contents move down one place, then the last style is dropped: deleting index 0 of A, B, C
    // gives B, C, C, then B, C. An index past the end removes the last level.
    for (int j = qMax(index, 0); j < m_styles.size() - 1; ++j)
        m_styles[j]->assign(m_styles[j + 1].get());
    setNumberOfLevels(int(m_styles.size()) - 1);
    return true;
}

const std::shared_ptr<NodeStyle> &LeveledNodeStyle::styleForLevel(qint64 level) const {
    // The unsigned cast sends negative levels to the last style too: with three levels, 7 and -1
    // both give index 2.
    const quint64 last = quint64(m_styles.size() - 1);
    return m_styles[qsizetype(qMin(quint64(level), last))];
}

void LeveledNodeStyle::styleChanged(ElementStyle *) {
    changed();
}

bool LeveledNodeStyle::isPropDefined(CustomizedProps bits, qint64 level) const {
    return styleForLevel(level)->isPropDefined(bits);
}

bool LeveledNodeStyle::isStored() const {
    for (const auto &style : m_styles)
        if (style->isStored())
            return true;
    return false;
}

void LeveledNodeStyle::assign(const NodeStyleBase *otherBase) {
    const auto *other = dynamic_cast<const LeveledNodeStyle *>(otherBase);
    if (!other)
        return;
    StyleUpdateBatch batch(this);
    setNumberOfLevels(other->numberOfLevels());
    for (int i = 0; i < m_styles.size(); ++i)
        m_styles[i]->assign(other->m_styles[i].get());
}

void LeveledNodeStyle::reset() {
    StyleUpdateBatch batch(this);
    setNumberOfLevels(1);
    m_styles.first()->reset();
}

} // namespace quorvix

/*
 * Keeps one style object per level and makes the list behave as a single style. Queries for a
 * level go through styleForLevel to one entry, while changes in an entry come back through
 * styleChanged and are passed on as a change of the whole list. The list is never empty after
 * construction, which styleForLevel and reset depend on.
 */
#pragma once

#include <QList>

#include <memory>

#include "styles/element_style.h"

namespace quorvix {

// A list of parentless styles, one per level, standing in for one style of
// kind Base: levels past the last use the last style. Shared by the leveled
// topic and line styles.
template <class Base, class Style> class LeveledStyle : public Base, public ElementStyleListener {
public:
    LeveledStyle() { setNumberOfLevels(1); }
    // Entries are shared pointers and may outlive the list, so their pointer back to it is
    // cleared.
    ~LeveledStyle() override {
        for (const auto &style : m_styles)
            style->setListener(nullptr);
    }

    int numberOfLevels() const { return int(m_styles.size()); }

    void setNumberOfLevels(int count) {
        // A count below 1 is ignored, which keeps at least one entry in the list.
        if (count < 1 || count == m_styles.size())
            return;
        StyleUpdateBatch batch(this);
        while (m_styles.size() > count) {
            m_styles.last()->setListener(nullptr);
            m_styles.removeLast();
        }
        while (m_styles.size() < count) {
            auto style = std::make_shared<Style>();
            style->setListener(this);
            m_styles.append(style);
        }
        for (int i = 0; i < m_styles.size(); ++i)
            m_styles[i]->setLevel(i);
        this->changed();
    }

    // Removes one level; the levels after it move up. The last level stays.
    bool deleteLevelAtIndex(int index) {
        if (m_styles.size() < 2)
            return false;
        StyleUpdateBatch batch(this);
        // Values are copied up and the last entry is then dropped, so the remaining objects keep
        // their identity and level. With four levels and index 1, entry 1 takes the values of 2,
        // entry 2 those of 3, and entry 3 goes.
        for (int j = qMax(index, 0); j < m_styles.size() - 1; ++j)
            m_styles[j]->assign(m_styles[j + 1].get());
        setNumberOfLevels(int(m_styles.size()) - 1);
        return true;
    }

    const std::shared_ptr<Style> &styleForLevel(qint64 level) const {
        // The unsigned comparison sends a negative level to the last entry too: -1 becomes the
        // largest quint64 and is cut to last.
        const quint64 last = quint64(m_styles.size() - 1);
        return m_styles[qsizetype(qMin(quint64(level), last))];
    }
    const QList<std::shared_ptr<Style>> &styles() const { return m_styles; }

    void styleChanged(ElementStyle *) override { this->changed(); }

    using Base::isPropDefined;
    bool isPropDefined(CustomizedProps bits, qint64 level) const override {
        return styleForLevel(level)->isPropDefined(bits);
    }
    bool isStored() const override {
        for (const auto &style : m_styles)
            if (style->isStored())
                return true;
        return false;
    }
    // The same number of levels, each equal to the other's.
    bool equals(const Base *otherBase) const override {
        const auto *other = dynamic_cast<const LeveledStyle *>(otherBase);
        if (!other || other->m_styles.size() != m_styles.size())
            return false;
        for (int i = 0; i < m_styles.size(); ++i)
            if (!m_styles[i]->equals(other->m_styles[i].get()))
                return false;
        return true;
    }
    void assign(const Base *otherBase) override {
        const auto *other = dynamic_cast<const LeveledStyle *>(otherBase);
        if (!other)
            return;
        StyleUpdateBatch batch(this);
        // Matching the count first gives each of the other's entries a counterpart; values are
        // copied, entries are not shared.
        setNumberOfLevels(other->numberOfLevels());
        for (int i = 0; i < m_styles.size(); ++i)
            m_styles[i]->assign(other->m_styles[i].get());
    }
    void reset() override {
        StyleUpdateBatch batch(this);
        setNumberOfLevels(1);
        m_styles.first()->reset();
    }

private:
    QList<std::shared_ptr<Style>> m_styles;
};

} // namespace quorvix

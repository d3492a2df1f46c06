#pragma once

#include <QList>
#include <QObject>

#include "platform/first_frame_gate.h"

#include <functional>
#include <memory>

namespace quorvix {

// Items whose rows asked, while painting, for work that can wait (their
// thumbnails): each item once, handled one per event-loop turn after the
// application's first frame, so input and painting go on in between. The
// queue holds weak references: an item let go since its paint is skipped.
template <typename Item>
class DeferredRowWork {
public:
    // `handle` does an item's work and answers whether it counts as this
    // turn's (false: the next item is taken in the same turn).
    DeferredRowWork(QObject *context, std::function<bool(const std::shared_ptr<Item> &)> handle)
        : m_context(context), m_handle(std::move(handle)) {}

    void request(const std::shared_ptr<Item> &item) {
        for (const std::weak_ptr<Item> &requested : std::as_const(m_items))
            if (requested.lock() == item)
                return;
        m_items.append(item);
        schedule();
    }
    // Does every waiting item's work now.
    void runAll() {
        while (!m_items.isEmpty())
            if (const std::shared_ptr<Item> item = m_items.takeFirst().lock())
                m_handle(item);
    }
    int count() const { return int(m_items.size()); }

private:
    void schedule() {
        if (m_scheduled || m_items.isEmpty())
            return;
        m_scheduled = true;
        FirstFrameGate::whenOpen(m_context, [this] {
            m_scheduled = false;
            while (!m_items.isEmpty())
                if (const std::shared_ptr<Item> item = m_items.takeFirst().lock(); item && m_handle(item))
                    break;
            schedule();
        });
    }

    QObject *m_context;
    std::function<bool(const std::shared_ptr<Item> &)> m_handle;
    QList<std::weak_ptr<Item>> m_items;
    bool m_scheduled = false;
};

} // namespace quorvix

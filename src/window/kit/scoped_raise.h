#pragma once

namespace quorvix {

// Raises a counter for the length of a scope (a guard against re-entry while the scope runs).
class ScopedRaise {
public:
    explicit ScopedRaise(int &counter) : m_counter(counter) { ++m_counter; }
    ~ScopedRaise() { --m_counter; }
    ScopedRaise(const ScopedRaise &) = delete;
    ScopedRaise &operator=(const ScopedRaise &) = delete;

private:
    int &m_counter;
};

} // namespace quorvix

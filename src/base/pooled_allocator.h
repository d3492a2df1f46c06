#pragma once

#include "base/block_pool.h"

#include <cstddef>
#include <memory>

namespace quorvix {

// An allocator that takes single objects of T from one BlockPool per type
// (arrays come from the ordinary allocator). Meant for std::allocate_shared,
// where T is the control block with the object inside it.
template <typename T> class PooledAllocator {
public:
    using value_type = T;

    PooledAllocator() = default;
    template <typename U> PooledAllocator(const PooledAllocator<U> &) {}

    T *allocate(std::size_t n) {
        if (n == 1)
            return static_cast<T *>(pool().allocate());
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T *p, std::size_t n) {
        if (n == 1)
            pool().deallocate(p);
        else
            std::allocator<T>().deallocate(p, n);
    }

    // The pool of T, alive for the whole process (objects may be freed during exit).
    static BlockPool &pool() {
        static BlockPool *instance = new BlockPool(sizeof(T), alignof(T));
        return *instance;
    }

    template <typename U> bool operator==(const PooledAllocator<U> &) const { return true; }
};

} // namespace quorvix

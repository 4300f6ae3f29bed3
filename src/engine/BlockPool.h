#pragma once
// Memory for scene objects and components. A block goes back on the free list of its size when
// its object goes and serves the next object of that size, so what is made and destroyed every
// frame (shots, bugs) costs no heap allocation once the first of them have come and gone.
#include <cstddef>

namespace engine::detail {

void* PoolAllocate(std::size_t size);
void PoolFree(void* block, std::size_t size) noexcept;

// The same blocks for the short lists every object carries (its components, its children, a
// collider's fixtures).
template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(PoolAllocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { PoolFree(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace engine::detail

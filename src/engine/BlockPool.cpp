#include "engine/BlockPool.h"

#include <new>

// Sanitizer builds leave every object to the heap, so a use after destruction is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define SCHILDWACHT_POOL_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SCHILDWACHT_POOL_BLOCKS 0
#endif
#endif
#ifndef SCHILDWACHT_POOL_BLOCKS
#define SCHILDWACHT_POOL_BLOCKS 1
#endif

namespace engine::detail {
namespace {

constexpr std::size_t kGrain = 16;     // size classes step by this (the heap's own alignment)
constexpr std::size_t kLargest = 4096;  // larger objects are rare: straight to the heap

struct FreeBlock {
    FreeBlock* next;
};

// Per thread, so no lock is needed; a block freed on another thread joins that thread's list.
thread_local FreeBlock* t_free[kLargest / kGrain + 1] = {};

std::size_t ClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain; }

}  // namespace

void* PoolAllocate(std::size_t size) {
    if (!SCHILDWACHT_POOL_BLOCKS || size > kLargest) return ::operator new(size);
    const std::size_t k = ClassOf(size);
    if (FreeBlock* b = t_free[k]) {
        t_free[k] = b->next;
        return b;
    }
    return ::operator new(k * kGrain);
}

void PoolFree(void* block, std::size_t size) noexcept {
    if (!block) return;
    if (!SCHILDWACHT_POOL_BLOCKS || size > kLargest) {
        ::operator delete(block);
        return;
    }
    const std::size_t k = ClassOf(size);
    auto* b = static_cast<FreeBlock*>(block);
    b->next = t_free[k];
    t_free[k] = b;
}

}  // namespace engine::detail

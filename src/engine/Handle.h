/*
 * Maps index and generation pairs to pointers that the table never deletes. Add reuses the last
 * freed slot or appends one, raising its generation; a reused slot 0 gives {0, 2}, so an old {0,
 * 1} finds nothing.
 */
#pragma once
// Generation-checked handles: a handle to a removed entry reads as empty instead of dangling.
#include <cstdint>
#include <vector>

namespace engine {

struct Handle {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 never names a live entry
    constexpr bool operator==(const Handle&) const = default;
};

template <class T>
class HandleTable {
public:
    Handle Add(T* ptr) {
        uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<uint32_t>(entries_.size());
            entries_.push_back({});
        }
        Entry& e = entries_[index];
        e.ptr = ptr;
        ++e.generation;
        // After 4294967295 the counter wraps to 0, which Get treats as empty, so it steps on to 1.
        if (e.generation == 0) ++e.generation;
        return {index, e.generation};
    }

    void Remove(Handle h) {
        // A stale or repeated Remove stops here; otherwise free_ could hold one index twice and
        // two later Adds would share a slot.
        if (Get(h) == nullptr) return;
        entries_[h.index].ptr = nullptr;
        free_.push_back(h.index);
    }

    T* Get(Handle h) const {
        if (h.generation == 0 || h.index >= entries_.size()) return nullptr;
        const Entry& e = entries_[h.index];
        return e.generation == h.generation ? e.ptr : nullptr;
    }

private:
    struct Entry {
        T* ptr = nullptr;
        uint32_t generation = 0;
    };
    std::vector<Entry> entries_;
    std::vector<uint32_t> free_;
};

}  // namespace engine

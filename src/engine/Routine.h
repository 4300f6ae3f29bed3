#pragma once
// Timed routines: C++20 coroutines owned by the component that starts them.
//   engine::Routine Blink() { co_await engine::Wait(0.5f); ... }
// Starting one runs it at once up to its first wait; waits count scaled seconds.
#include <coroutine>
#include <exception>
#include <utility>

#include "engine/BlockPool.h"

namespace engine {

class Routine {
public:
    struct promise_type {
        double wakeAt = 0;         // scaled world time at which the wait ends
        long long waitFrame = -1;  // frame in which the wait began: never resumed in that frame
        std::exception_ptr error;

        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
        // Frames from the block pool: routines are started and finish all the time in a fight.
        static void* operator new(std::size_t size) { return detail::PoolAllocate(size); }
        static void operator delete(void* frame, std::size_t size) noexcept { detail::PoolFree(frame, size); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    Handle Release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

// Scaled seconds to wait. Wait(0) waits for the next frame.
struct Wait {
    explicit Wait(float s) : seconds(s) {}
    float seconds;

    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Waits until the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

}  // namespace engine

#pragma once
// The web build's standard library (libc++ 13) lacks C++20 pieces the game uses; this
// header, put in front of every source of the web build only, supplies them under their
// standard names, so the game's sources are the same for both builds. The floating-point
// text functions (Compat.cpp) write what the native library writes, digit for digit: saves
// must read the same whichever build wrote them.
#include <bit>
#include <charconv>
#include <experimental/coroutine>

namespace std {

using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;

template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}

// Shortest text that reads back as the same value; fixed or scientific, whichever is shorter.
to_chars_result to_chars(char* first, char* last, float value);
to_chars_result to_chars(char* first, char* last, double value);
from_chars_result from_chars(const char* first, const char* last, float& value,
                             chars_format fmt = chars_format::general);
from_chars_result from_chars(const char* first, const char* last, double& value,
                             chars_format fmt = chars_format::general);

}  // namespace std

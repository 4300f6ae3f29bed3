// The floating-point halves of <charconv> for the web build (see Compat.h), built from the C
// library's correctly rounded printf and strtod.
#include "backend/web/Compat.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

template <class T>
T Parse(const char* text) {
    if constexpr (std::is_same_v<T, float>) return std::strtof(text, nullptr);
    else return std::strtod(text, nullptr);
}

// The fewest significant digits that read back as V, and among those the nearest to V:
// DIGITS without trailing zeros, V = 0.DIGITS × 10^(EXPONENT + 1).
template <class T>
void ShortestDigits(T v, std::string& digits, int& exponent) {
    constexpr int kMost = std::numeric_limits<T>::max_digits10;
    char buf[64];
    for (int p = 1; p <= kMost; ++p) {
        std::snprintf(buf, sizeof buf, "%.*e", p - 1, static_cast<double>(v));
        // buf is d.ddde±xx: the p digits as a number, and the exponent.
        std::string mantissa;
        const char* e = std::strchr(buf, 'e');
        for (const char* c = buf; c < e; ++c)
            if (*c >= '0' && *c <= '9') mantissa += *c;
        const int exp = std::atoi(e + 1);
        const std::uint64_t d = std::strtoull(mantissa.c_str(), nullptr, 10);
        // printf's choice is the nearest p-digit number; where the gap below V is half the gap
        // above (V a power of two) a neighbour may read back when it does not.
        bool found = false;
        long double best = 0;
        for (const std::uint64_t candidate : {d, d - 1, d + 1}) {
            if (candidate == 0) continue;
            char text[64];
            std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(candidate), exp - (p - 1));
            if (Parse<T>(text) != v) continue;
            const long double distance = std::fabs(std::strtold(text, nullptr) - static_cast<long double>(v));
            if (found && distance >= best) continue;
            found = true;
            best = distance;
            digits = std::to_string(candidate);
            // d + 1 may carry into one more digit (9.99 → 10.0).
            exponent = exp + static_cast<int>(digits.size()) - p;
        }
        if (found) break;
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

template <class T>
std::to_chars_result Shortest(char* first, char* last, T v) {
    std::string out;
    if (std::signbit(v)) out = "-";
    if (std::isnan(v)) {
        out += "nan";
    } else if (std::isinf(v)) {
        out += "inf";
    } else if (v == 0) {
        out += "0";
    } else {
        std::string digits;
        int e = 0;
        ShortestDigits(std::fabs(v), digits, e);
        const int n = static_cast<int>(digits.size());
        std::string sci = digits.substr(0, 1);
        if (n > 1) sci += "." + digits.substr(1);
        char expText[8];
        std::snprintf(expText, sizeof expText, "e%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
        sci += expText;
        // Fixed when it is no longer than scientific, judged on the lengths the shortest
        // digits give; a whole number is then written exactly, as printf("%.0f") does.
        const bool whole = e >= n - 1;
        const int fixedLength = whole ? e + 1 : e < 0 ? 1 - e + n : n + 1;
        if (fixedLength > static_cast<int>(sci.size())) {
            out += sci;
        } else if (whole) {
            char text[400];
            std::snprintf(text, sizeof text, "%.0f", static_cast<double>(std::fabs(v)));
            out += text;
        } else if (e < 0) {
            out += "0." + std::string(static_cast<std::size_t>(-e - 1), '0') + digits;
        } else {
            out += digits.substr(0, static_cast<std::size_t>(e + 1)) + "." + digits.substr(static_cast<std::size_t>(e + 1));
        }
    }
    if (static_cast<std::ptrdiff_t>(out.size()) > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, out.data(), out.size());
    return {first + out.size(), std::errc()};
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool StartsWithNoCase(const char* p, const char* last, const char* word) {
    for (; *word; ++word, ++p)
        if (p == last || (*p | 0x20) != *word) return false;
    return true;
}

// The longest prefix of [first, last) that is a number in the general format: an optional
// minus, digits with an optional point, an optional exponent; or inf, infinity, nan, nan(...).
// No leading space, no plus sign, no hexadecimal.
const char* NumberEnd(const char* first, const char* last) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    if (StartsWithNoCase(p, last, "infinity")) return p + 8;
    if (StartsWithNoCase(p, last, "inf")) return p + 3;
    if (StartsWithNoCase(p, last, "nan")) {
        p += 3;
        if (p != last && *p == '(') {
            const char* q = p + 1;
            while (q != last && (IsDigit(*q) || ((*q | 0x20) >= 'a' && (*q | 0x20) <= 'z') || *q == '_')) ++q;
            if (q != last && *q == ')') return q + 1;
        }
        return p;
    }
    bool digits = false;
    while (p != last && IsDigit(*p)) ++p, digits = true;
    if (p != last && *p == '.') {
        ++p;
        while (p != last && IsDigit(*p)) ++p, digits = true;
    }
    if (!digits) return first;
    if (p != last && (*p | 0x20) == 'e') {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        if (q != last && IsDigit(*q)) {
            while (q != last && IsDigit(*q)) ++q;
            p = q;
        }
    }
    return p;
}

template <class T>
std::from_chars_result ParseNumber(const char* first, const char* last, T& value) {
    const char* end = NumberEnd(first, last);
    if (end == first) return {first, std::errc::invalid_argument};
    const std::string text(first, end);
    errno = 0;
    char* stop = nullptr;
    T v;
    if constexpr (std::is_same_v<T, float>) v = std::strtof(text.c_str(), &stop);
    else v = std::strtod(text.c_str(), &stop);
    if (stop != text.c_str() + text.size()) return {first, std::errc::invalid_argument};
    if (errno == ERANGE && (std::isinf(v) || v == 0)) return {end, std::errc::result_out_of_range};
    if (std::isnan(v)) v = std::copysign(v, *first == '-' ? T(-1) : T(1));  // the C library drops a NaN's sign
    value = v;
    return {end, std::errc()};
}

}  // namespace

namespace std {

to_chars_result to_chars(char* first, char* last, float value) { return Shortest(first, last, value); }
to_chars_result to_chars(char* first, char* last, double value) { return Shortest(first, last, value); }

from_chars_result from_chars(const char* first, const char* last, float& value, chars_format) {
    return ParseNumber(first, last, value);
}
from_chars_result from_chars(const char* first, const char* last, double& value, chars_format) {
    return ParseNumber(first, last, value);
}

}  // namespace std

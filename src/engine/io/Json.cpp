/*
 * Reads data files and parses JSON so that errors name the file and, where known, the line and
 * column. Parse works in three passes over the text: a nesting scan, a listening pass that catches
 * the first syntax error with its position, and the pass that builds the document. Byte offsets
 * from the first two become positions through LineColumnOf. The two public parse functions differ
 * only in the document type they build.
 */
#include "engine/io/Json.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {
namespace {

std::string At(const std::string& file, const std::string& text, size_t offset) {
    const auto [line, col] = LineColumnOf(text, offset);
    return file + ":" + std::to_string(line) + ":" + std::to_string(col) + ": ";
}

// Finds the first byte where arrays and objects nest deeper than maxDepth. Strings are
// skipped as the parser reads them, so brackets inside them do not count.
size_t TooDeepAt(const std::string& text, int maxDepth) {
    // With maxDepth 1, "[[1]]" returns 1, the offset of the second bracket. Surplus closing
    // brackets can take depth below zero; the syntax pass reports those afterwards.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::string::npos;
}

// Only listens for the first error, with its byte position: the DOM parser reports a number
// out of range (1e400) as a bare exception with no position.
template <class Json>
struct ErrorSax : nlohmann::json_sax<Json> {
    using typename nlohmann::json_sax<Json>::number_integer_t;
    using typename nlohmann::json_sax<Json>::number_unsigned_t;
    using typename nlohmann::json_sax<Json>::number_float_t;
    using typename nlohmann::json_sax<Json>::string_t;
    using typename nlohmann::json_sax<Json>::binary_t;

    // Returning true tells the parser to go on; the values themselves are dropped.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    // The false result ends the parse, so the recorded error is the first one.
    bool parse_error(std::size_t position, const std::string& lastToken, const nlohmann::detail::exception& e) override {
        failed = true;
        byte = position;
        std::string what = e.what();
        // 406 is the library's id for a number that does not fit, which gets its own wording with
        // the offending token.
        if (e.id == 406) {
            reason = "number out of range: " + lastToken;
        } else {
            // nlohmann's text carries its own prefix and position; keep the reason after the last ": ".
            const size_t colon = what.rfind(": ");
            reason = colon == std::string::npos ? what : what.substr(colon + 2);
        }
        return false;
    }

    bool failed = false;
    size_t byte = 0;
    std::string reason;
};

// The depth check comes first so that over-deep text never reaches the parser. The parser counts
// bytes from 1, so byte 5 becomes offset 4 and is shown as column 5 on the first line; a byte of 0
// stays at offset 0.
template <class Json>
Json Parse(const std::string& text, const std::string& file, int maxDepth) {
    if (const size_t deep = TooDeepAt(text, maxDepth); deep != std::string::npos)
        throw JsonError(At(file, text, deep) + "nesting deeper than " + std::to_string(maxDepth) + " levels");
    ErrorSax<Json> sax;
    Json::sax_parse(text, &sax);
    if (sax.failed)
        throw JsonError(At(file, text, sax.byte > 0 ? sax.byte - 1 : 0) + "JSON syntax error: " + sax.reason);
    try {
        return Json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw JsonError(file + ": JSON syntax error: " + e.what());  // the first pass found none; kept for safety
    }
}

}  // namespace

std::string ReadDataFile(const std::string& path) {
    std::error_code ec;
    // Opening a directory as a stream can succeed on some platforms, so it is ruled out first.
    // With ec given, a missing path does not throw here and falls through to the open error.
    if (std::filesystem::is_directory(path, ec)) throw JsonError(path + ": is a directory, not a file");
    // Cleared so that a value left by an earlier call is not reported as the reason.
    errno = 0;
    // Binary mode keeps line endings as they are, so offsets match the bytes on disk.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw JsonError(path + ": cannot open file" + (errno ? std::string(" (") + std::strerror(errno) + ")" : ""));
    std::ostringstream ss;
    ss << in.rdbuf();
    // Only a real read error counts. An empty file sets the fail bit on ss, not the bad bit on in,
    // and comes back as an empty string, which ParseJson then rejects as a syntax error.
    if (in.bad()) throw JsonError(path + ": cannot read file");
    return ss.str();
}

nlohmann::json ParseJson(const std::string& text, const std::string& file, int maxDepth) {
    return Parse<nlohmann::json>(text, file, maxDepth);
}

// Unlike ParseJson, the result keeps object keys in the order of the text.
nlohmann::ordered_json ParseOrderedJson(const std::string& text, const std::string& file, int maxDepth) {
    return Parse<nlohmann::ordered_json>(text, file, maxDepth);
}

std::pair<int, int> LineColumnOf(const std::string& text, size_t offset) {
    int line = 1, col = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return {line, col};
}

}  // namespace engine

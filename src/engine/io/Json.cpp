#include "engine/io/Json.h"
#include "engine/platform/Log.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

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

// Walks the text as the parser reads it, so a sax event knows where it is: the parser keeps
// its position to itself and reports it only with a syntax error.
struct TrackingIterator {
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* at = nullptr;
    const char** lastRead = nullptr;  // the byte the parser read last

    reference operator*() const {
        *lastRead = at;
        return *at;
    }
    TrackingIterator& operator++() {
        ++at;
        return *this;
    }
    TrackingIterator operator++(int) {
        TrackingIterator before = *this;
        ++at;
        return before;
    }
    bool operator==(const TrackingIterator& o) const { return at == o.at; }
    bool operator!=(const TrackingIterator& o) const { return at != o.at; }
};

// JSON pointer text of one path step.
std::string PointerStep(const std::string& key) {
    std::string out = "/";
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

// Listens for the first syntax error, with its byte position (the DOM parser reports a number
// out of range, 1e400, as a bare exception with no position), and for keys an object holds
// twice: the DOM parser keeps the last silently, and which one was meant is anyone's guess.
template <class Json>
struct CheckingSax : nlohmann::json_sax<Json> {
    using typename nlohmann::json_sax<Json>::number_integer_t;
    using typename nlohmann::json_sax<Json>::number_unsigned_t;
    using typename nlohmann::json_sax<Json>::number_float_t;
    using typename nlohmann::json_sax<Json>::string_t;
    using typename nlohmann::json_sax<Json>::binary_t;

    struct Container {
        bool object = false;
        std::size_t index = 0;  // arrays: the element being read
        std::string key;        // objects: the member being read
        std::set<std::string> keys;
    };

    CheckingSax(const std::string& text, const char** lastRead) : text_(text), lastRead_(lastRead) {}

    bool null() override { return Scalar(); }
    bool boolean(bool) override { return Scalar(); }
    bool number_integer(number_integer_t) override { return Scalar(); }
    bool number_unsigned(number_unsigned_t) override { return Scalar(); }
    bool number_float(number_float_t, const string_t&) override { return Scalar(); }
    bool string(string_t&) override { return Scalar(); }
    bool binary(binary_t&) override { return Scalar(); }
    bool start_object(std::size_t) override {
        stack_.emplace_back().object = true;
        return true;
    }
    bool key(string_t& k) override {
        Container& c = stack_.back();
        c.key = k;
        if (!c.keys.insert(k).second) {
            std::string where;
            for (std::size_t i = 0; i + 1 < stack_.size(); ++i)
                where += stack_[i].object ? PointerStep(stack_[i].key) : "/" + std::to_string(stack_[i].index);
            duplicates.push_back({where, k, KeyStart()});
        }
        return true;
    }
    bool end_object() override { return EndContainer(); }
    bool start_array(std::size_t) override {
        stack_.emplace_back();
        return true;
    }
    bool end_array() override { return EndContainer(); }
    bool parse_error(std::size_t position, const std::string& lastToken, const nlohmann::detail::exception& e) override {
        failed = true;
        byte = position;
        std::string what = e.what();
        if (e.id == 406) {
            reason = "number out of range: " + lastToken;
        } else {
            // nlohmann's text carries its own prefix and position; keep the reason after the last ": ".
            const size_t colon = what.rfind(": ");
            reason = colon == std::string::npos ? what : what.substr(colon + 2);
        }
        return false;
    }

    struct Duplicate {
        std::string object;  // JSON pointer of the object holding the key
        std::string key;
        size_t byte;         // where its second (or later) copy starts
    };
    bool failed = false;
    size_t byte = 0;
    std::string reason;
    std::vector<Duplicate> duplicates;

private:
    bool Scalar() {
        if (!stack_.empty() && !stack_.back().object) ++stack_.back().index;
        return true;
    }
    bool EndContainer() {
        stack_.pop_back();
        return Scalar();
    }
    // The parser calls key() right after reading the key's closing quote; its opening quote is
    // the nearest one before that no backslash escapes.
    size_t KeyStart() const {
        size_t close = static_cast<size_t>(*lastRead_ - text_.data());
        for (size_t i = close; i-- > 0;) {
            if (text_[i] != '"') continue;
            size_t slashes = 0;
            while (slashes < i && text_[i - 1 - slashes] == '\\') ++slashes;
            if (slashes % 2 == 0) return i;
        }
        return close;
    }

    const std::string& text_;
    const char** lastRead_;
    std::vector<Container> stack_;
};

template <class Json>
Json Parse(const std::string& text, const std::string& file, int maxDepth, std::vector<std::string>* duplicates) {
    if (const size_t deep = TooDeepAt(text, maxDepth); deep != std::string::npos)
        throw JsonError(At(file, text, deep) + "nesting deeper than " + std::to_string(maxDepth) + " levels");
    const char* lastRead = text.data();
    CheckingSax<Json> sax(text, &lastRead);
    Json::sax_parse(TrackingIterator{text.data(), &lastRead}, TrackingIterator{text.data() + text.size(), &lastRead},
                    &sax);
    if (sax.failed)
        throw JsonError(At(file, text, sax.byte > 0 ? sax.byte - 1 : 0) + "JSON syntax error: " + sax.reason);
    const auto message = [&](const auto& d) {
        return At(file, text, d.byte) + "key \"" + log::Printable(d.key, 100) + "\" appears twice in one object";
    };
    if (!sax.duplicates.empty() && !duplicates) throw JsonError(message(sax.duplicates.front()));
    Json doc;
    try {
        doc = Json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw JsonError(file + ": JSON syntax error: " + e.what());  // the first pass found none; kept for safety
    }
    for (const auto& d : sax.duplicates) {
        duplicates->push_back(message(d));
        // Every copy goes. A path through a repeated key may lead into the copy the parser
        // kept instead of the one the key was repeated in; that whole member goes too.
        try {
            const typename Json::json_pointer ptr(d.object);
            if (doc.contains(ptr) && doc[ptr].is_object()) doc[ptr].erase(d.key);
        } catch (const nlohmann::json::exception&) {
            // the path no longer leads anywhere: its member went with a repeated key
        }
    }
    return doc;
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

nlohmann::json ParseJson(const std::string& text, const std::string& file, int maxDepth,
                         std::vector<std::string>* duplicates) {
    return Parse<nlohmann::json>(text, file, maxDepth, duplicates);
}

nlohmann::ordered_json ParseOrderedJson(const std::string& text, const std::string& file, int maxDepth,
                                        std::vector<std::string>* duplicates) {
    return Parse<nlohmann::ordered_json>(text, file, maxDepth, duplicates);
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

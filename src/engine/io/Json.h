#pragma once
// Reading JSON data files (scenes, templates, scripts, preferences, sprites, animations)
// with errors that name the file, line and column, and a cap on nesting so a hostile file
// cannot run the parser or the loaders that walk the result out of stack.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

// "FILE: reason" or "FILE:LINE:COL: reason".
class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Arrays and objects nested deeper than this are refused before the document is built.
inline constexpr int kMaxJsonDepth = 256;

// The whole file as bytes. Throws JsonError for a directory or a file that cannot be read.
std::string ReadDataFile(const std::string& path);

// Throws JsonError "FILE:LINE:COL: JSON syntax error: ..." (also for numbers out of
// range, like 1e400), "FILE:LINE:COL: nesting deeper than N levels" or, for an object that
// holds a key twice, "FILE:LINE:COL: key "K" appears twice in one object". With DUPLICATES
// given, a repeated key is no error: every copy of it is left out of the document and its
// line goes to DUPLICATES, so a reader can keep the rest without guessing which copy was meant.
nlohmann::json ParseJson(const std::string& text, const std::string& file, int maxDepth = kMaxJsonDepth,
                         std::vector<std::string>* duplicates = nullptr);
nlohmann::ordered_json ParseOrderedJson(const std::string& text, const std::string& file,
                                        int maxDepth = kMaxJsonDepth, std::vector<std::string>* duplicates = nullptr);

// Line and column (from 1) of a byte offset in text.
std::pair<int, int> LineColumnOf(const std::string& text, size_t offset);

}  // namespace engine

// The JSON reader's refusal of a key an object holds twice: which copy was meant cannot be
// told, so the reader names the place, or (for a store that keeps what it can) leaves every copy out.
#include "engine/io/Json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::JsonError;
using engine::ParseJson;
using nlohmann::json;

std::string ErrorOf(const std::string& text) {
    try {
        ParseJson(text, "f.json");
    } catch (const JsonError& e) {
        return e.what();
    }
    return "";
}

TEST(JsonDuplicateKeys, AreAnErrorAtTheRepeatedKey) {
    const std::pair<std::string, std::string> cases[] = {
        {"{\"a\": 1,\n  \"a\": 2}", "f.json:2:3: key \"a\" appears twice in one object"},
        {R"({"list": [{"k": 1}, {"k": 2, "k": 3}]})", "f.json:1:30: key \"k\" appears twice"},
        {R"({"a": 1, "\u0061": 2})", "f.json:1:10: key \"a\" appears twice"},  // the same key once decoded
        {R"({"q\"x": 1, "q\"x": 2})", "f.json:1:13: key \"q\"x\" appears twice"},
        {R"({"o": {"a": {}, "b": [], "a": null}})", "f.json:1:26: key \"a\" appears twice"},
    };
    for (const auto& [text, error] : cases) EXPECT_EQ(ErrorOf(text).substr(0, error.size()), error) << text;
}

TEST(JsonDuplicateKeys, TheSameKeyInDifferentObjectsIsNone) {
    for (const char* text : {R"({"x": {"a": 1}, "y": {"a": 2}, "a": 3})", R"([{"a": 1}, {"a": 2}])",
                             R"({"a": {"a": {"a": 1}}})"})
        EXPECT_EQ(ErrorOf(text), "") << text;
}

TEST(JsonDuplicateKeys, AReaderThatKeepsWhatItCanGetsEveryCopyLeftOut) {
    std::vector<std::string> duplicates;
    const json doc = ParseJson(R"({"keep": 1, "a": 1, "list": [0, {"k": 1, "j": 2, "k": 3}], "a": 2, "b~/c": {"x": 1, "x": 1}})",
                               "f.json", engine::kMaxJsonDepth, &duplicates);
    EXPECT_EQ(doc, json::parse(R"({"keep": 1, "list": [0, {"j": 2}], "b~/c": {}})"));
    ASSERT_EQ(duplicates.size(), 3u);
    EXPECT_EQ(duplicates[0].rfind("f.json:1:", 0), 0u) << duplicates[0];
    EXPECT_NE(duplicates[0].find("\"k\""), std::string::npos) << duplicates[0];

    duplicates.clear();
    const auto ordered = engine::ParseOrderedJson(R"({"z": 1, "y": 2, "z": 3})", "f.json", engine::kMaxJsonDepth, &duplicates);
    EXPECT_EQ(ordered.dump(), R"({"y":2})");
    EXPECT_EQ(duplicates.size(), 1u);
}

}  // namespace

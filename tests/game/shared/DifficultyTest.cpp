/*
 * Checks the names of the saved keys, the key built for a level, the label of a difficulty and the
 * choice between three values by difficulty. The tests call plain functions on small tables of
 * cases and need neither a world nor stored preferences. Difficulties outside 1 to 3 have no label
 * and select nothing, so a caller's variable keeps its value.
 */
#include "game/shared/Difficulty.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Difficulty, LevelKeyIsPrefixAndPlainDecimalIndex) {
    struct Case {
        const char* prefix;
        int index;
        const char* key;
    };
    // Indexes 10 and 123 show that all digits are kept; the single digits show that none are
    // padded, so 3 gives "Highscore3".
    const Case cases[] = {
        {game::kHighscorePrefix, 0, "Highscore0"}, {game::kHighscorePrefix, 3, "Highscore3"},
        {game::kIsDonePrefix, 5, "isDone5"},       {game::kHighscorePrefix, 10, "Highscore10"},
        {game::kIsDonePrefix, 123, "isDone123"},
    };
    for (const Case& c : cases) EXPECT_EQ(game::LevelKey(c.prefix, c.index), c.key);
}

// The key names are the saved data's format: a renamed key loses every player's progress.
TEST(Difficulty, KeyNamesMatchTheSavedFormat) {
    EXPECT_STREQ(game::kDifficultyKey, "Difficulty");
    EXPECT_STREQ(game::kDifficultySetKey, "DifficultySet");
    EXPECT_STREQ(game::kCurrentLevelKey, "CurrentLevel");
    EXPECT_STREQ(game::kCompletedGameKey, "CompletedGame");
    EXPECT_STREQ(game::kHighscorePrefix, "Highscore");
    EXPECT_STREQ(game::kIsDonePrefix, "isDone");
}

TEST(Difficulty, LabelsExistOnlyForTheThreeLevels) {
    struct Case {
        int value;
        const char* label;
    };
    const Case cases[] = {{-1, nullptr}, {0, nullptr}, {game::Simple, "simple"}, {game::Normal, "normal"},
                          {game::Nightmare, "nightmare"}, {4, nullptr}};
    // The numbers are fixed here because the difficulty is stored as a plain integer.
    EXPECT_EQ(game::Simple, 1);
    EXPECT_EQ(game::Normal, 2);
    EXPECT_EQ(game::Nightmare, 3);
    for (const Case& c : cases) {
        const char* got = game::DifficultyLabel(c.value);
        if (c.label) EXPECT_STREQ(got, c.label) << c.value;
        else EXPECT_EQ(got, nullptr) << c.value;
    }
}

TEST(Difficulty, SelectPicksTheMatchingValueOrKeepsTheCurrentOne) {
    struct Case {
        int stored;
        float expected;
    };
    // 0 is an absent key; 4 and -1 are values no difficulty has.
    const Case cases[] = {{0, 99.0f}, {1, 1.5f}, {2, 2.5f}, {3, 3.5f}, {4, 99.0f}, {-1, 99.0f}};
    for (const Case& c : cases) {
        // 99 is none of the three choices, so an untouched variable can be told from a selected
        // one.
        float inUse = 99.0f;
        game::SelectByDifficulty(c.stored, inUse, 1.5f, 2.5f, 3.5f);
        EXPECT_EQ(inUse, c.expected) << "stored " << c.stored;
    }
    // Readers keep whatever an earlier frame selected when the value goes out of range.
    std::string label = "normal";
    game::SelectByDifficulty(3, label, std::string("simple"), std::string("normal"), std::string("nightmare"));
    // The 0 must leave "nightmare" from the call before; it neither clears the label nor returns
    // to the initial "normal".
    game::SelectByDifficulty(0, label, std::string("simple"), std::string("normal"), std::string("nightmare"));
    EXPECT_EQ(label, "nightmare");
}

}  // namespace

// The command line's parsing, without running anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Args.h"

namespace {

app::Args Parse(std::vector<std::string> words) {
    words.insert(words.begin(), "schildwacht");
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    return app::ParseArgs(static_cast<int>(argv.size()), argv.data());
}

// The difficulty by number or by name (any case); anything else is refused with a reason that
// says what would be taken.
TEST(Args, DifficultyTakesOneToThreeOrTheNames) {
    struct Case {
        const char* given;
        int stored;
    };
    for (const Case c : {Case{"1", 1}, Case{"2", 2}, Case{"3", 3}, Case{"simple", 1}, Case{"normal", 2},
                         Case{"nightmare", 3}, Case{"Normal", 2}, Case{"NIGHTMARE", 3}}) {
        SCOPED_TRACE(c.given);
        const app::Args a = Parse({"--headless", "--autopilot", "--difficulty", c.given});
        ASSERT_TRUE(a.difficulty.has_value());
        EXPECT_EQ(*a.difficulty, c.stored);
    }
    struct Refused {
        const char* given;
        const char* mentions;
    };
    for (const Refused c : {Refused{"0", "from 1 to 3"}, Refused{"4", "from 1 to 3"}, Refused{"-2", "from 1 to 3"},
                            Refused{"hard", "simple, normal, nightmare"}, Refused{"normal ", "simple, normal, nightmare"},
                            Refused{"2.0", "simple, normal, nightmare"}, Refused{"", "simple, normal, nightmare"}}) {
        SCOPED_TRACE(c.given);
        try {
            Parse({"--difficulty", c.given});
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            const std::string why = e.what();
            EXPECT_NE(why.find("--difficulty"), std::string::npos) << why;
            EXPECT_NE(why.find(c.mentions), std::string::npos) << why;
            EXPECT_NE(why.find(std::string("'") + c.given + "'"), std::string::npos) << why;
        }
    }
}

}  // namespace

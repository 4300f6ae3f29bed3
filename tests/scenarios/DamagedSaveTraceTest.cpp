// A damaged save whose bytes are not UTF-8: its error line quotes them, and the trace still
// writes that line (the bytes replaced) and the run goes on to its end.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/RunBinary.h"
#include "support/TempAssets.h"

using testing_support::ReadFile;
using testing_support::RunGame;
using testing_support::TempAssets;

namespace {

TEST(DamagedSaveTrace, BytesThatAreNotUtf8ReachTheTraceReplacedAndTheRunEnds) {
    for (const std::string& prefs : {std::string("{\"Difficulty\": 2, \"x\xff\xfe\": 1}"), std::string("\xff\xfe{"),
                                    std::string("{\"Difficulty\": \"\xc3\x28\"}")}) {
        SCOPED_TRACE(prefs);
        TempAssets tmp;
        tmp.Write("data/prefs.json", prefs);
        const std::string trace = tmp.root() + "/trace.jsonl";
        const auto r = RunGame({"--headless", "--scene", "1", "--seconds", "1", "--data-dir", tmp.root() + "/data",
                                "--trace", trace});
        EXPECT_EQ(r.status, 0) << r.output;
        // Every line parses as JSON (the parser refuses bytes that are not UTF-8), and the run
        // got to its end line.
        std::istringstream in(ReadFile(trace));
        int lines = 0, errors = 0;
        bool ended = false;
        for (std::string line; std::getline(in, line); ++lines) {
            nlohmann::json j;
            ASSERT_NO_THROW(j = nlohmann::json::parse(line)) << line;
            if (j.value("log", "") == "error") ++errors;
            ended = j.contains("end");
        }
        EXPECT_GT(lines, 1);
        EXPECT_GE(errors, 1) << "the damaged save is reported";
        EXPECT_TRUE(ended) << "the last line is the end line";
    }
}

}  // namespace

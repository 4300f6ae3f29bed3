// The verifier's child as the server's workers and the benchmarks start it: its verdict, and
// the CPU it took, which the benchmarks judge.
#include <gtest/gtest.h>

#include "server/ServerClient.h"
#include "server/Verifier.h"
#include "support/SourceAssets.h"

using testing_support::kAssets;

namespace {

using nlohmann::json;


TEST(VerifierChild, GivesTheVerdictAndTheCpuTheChildTook) {
    const json run = server_support::BotRun();
    ASSERT_TRUE(run.is_object());
    const scores::Outcome good = scores::VerifyInChild(SCHILDWACHT_SCORES, kAssets, run.dump());
    EXPECT_TRUE(good.verified) << good.reason;
    EXPECT_GT(good.cpuSeconds, 0.0) << "a replay of the whole level takes some of the child's CPU";

    json lowered = run;
    lowered["timeMs"] = run["timeMs"].get<long long>() - 1;
    const scores::Outcome bad = scores::VerifyInChild(SCHILDWACHT_SCORES, kAssets, lowered.dump());
    EXPECT_FALSE(bad.verified);
    EXPECT_EQ(bad.reason.rfind("time differs: ", 0), 0u) << bad.reason;
    EXPECT_GT(bad.cpuSeconds, 0.0);

    const scores::Outcome missing = scores::VerifyInChild("/nonexistent/schildwacht-scores", kAssets, run.dump());
    EXPECT_FALSE(missing.verified);
    EXPECT_EQ(missing.reason.rfind("cannot start the verifier", 0), 0u) << missing.reason;
}

}  // namespace

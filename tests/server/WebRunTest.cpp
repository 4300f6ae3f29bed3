// Runs the web build recorded, on a server that has no web verifier: the native verifier
// replays only its own build's runs, so such a run is refused with its reason, never replayed
// by the wrong build. (tools/web/web-check covers a server with the web verifier.)
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "server/ServerClient.h"
#include "server/ServerSupport.h"

namespace {

using namespace server_support;

TEST(ScoreServerWebRuns, AWebRunIsRefusedWithItsReasonWithoutTheWebVerifier) {
    const std::string dir = TempFolder("web-runs");
    ServerProcess server("sqlite:" + dir + "/scores.db", {}, dir + "/server.log");
    Api api(server.port());
    ASSERT_TRUE(api.Up());
    const std::string token = api.Register("Webwacht");
    json web = BotRun();
    web["build"] = "web";
    const json r = api.Settled(api.Post(web, token));
    ASSERT_FALSE(r.is_null());
    EXPECT_EQ(r["status"], "rejected");
    EXPECT_EQ(r["reason"], "build \"web\" is not verified by this build");
    // The native run beside it is the native verifier's.
    EXPECT_EQ(api.Settled(api.Post(BotRun(), token))["status"], "verified");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST(ScoreServerWebRuns, AWebVerifierThatIsNoFileStopsTheServerAtStart) {
    const std::string dir = TempFolder("web-verifier");
    const std::string command = std::string("timeout 20 ") + SCHILDWACHT_SCORES + " --db sqlite:" + dir +
                                "/scores.db --port 0 --web-verifier " + dir + "/missing.js 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    const int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << out;
    EXPECT_EQ(out, "schildwacht-scores: --web-verifier " + dir + "/missing.js: no such file\n");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace

// The test's server process: the port it reports is its own server's, never one another
// process holds.
#include <gtest/gtest.h>

#include <filesystem>

#include "server/ServerClient.h"
#include "server/ServerSupport.h"

namespace {

using server_support::ServerProcess;
using testing_support::ReadFile;

TEST(ServerProcessHelper, ReportsTheServersOwnPortAndNoneWhenThePortIsTaken) {
    const std::string dir = server_support::TempFolder("server-process");
    {
        ServerProcess first("sqlite:" + dir + "/first.db", {}, dir + "/first.log");
        ASSERT_GT(first.port(), 0) << ReadFile(dir + "/first.log");
        // Asked for a port the first holds, the second cannot listen: it has no port, rather
        // than the first's, whose server a test would then talk to.
        ServerProcess second("sqlite:" + dir + "/second.db", {}, dir + "/second.log", first.port());
        EXPECT_EQ(second.port(), 0);
        EXPECT_NE(ReadFile(dir + "/second.log").find("cannot listen"), std::string::npos) << ReadFile(dir + "/second.log");
        server_support::Api api(first.port());
        ASSERT_TRUE(api.Up());
        first.Stop(SIGTERM);
        EXPECT_NE(ReadFile(dir + "/first.log").find("GET /v1/health 200"), std::string::npos) << ReadFile(dir + "/first.log");
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

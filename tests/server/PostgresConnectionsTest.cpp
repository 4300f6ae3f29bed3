// The PostgreSQL store's connections: never more open than its limit, however many threads ask
// (a busy server would otherwise run into the database's max_connections); a request that finds
// them all leased waits for one to come back.
#include <gtest/gtest.h>

#include <atomic>
#include <pqxx/pqxx>
#include <thread>

#include "server/ServerSupport.h"
#include "server/Settings.h"
#include "server/Store.h"

namespace {

using server_support::PostgresCluster;

TEST(PostgresConnections, NoMoreThanTheLimitAreOpenAndARequestWaitsForOne) {
    const std::string why = PostgresCluster::Unavailable();
    if (!why.empty()) GTEST_SKIP() << "PostgreSQL cases skipped: " << why;
    PostgresCluster cluster;
    ASSERT_TRUE(cluster.ok());
    const std::string url = cluster.NewDatabase();
    auto store = scores::OpenStore(url, 3);
    const auto player = store->CreatePlayer("Pool", "0123456789abcdef", std::string(64, 'a'));
    ASSERT_TRUE(player);
    for (int i = 0; i < 3; ++i) store->AddRun({*player, 1, 1, 1000 + i, "{}"});
    // Three workers' runs, each holding its connection until its verdict.
    std::vector<std::unique_ptr<scores::Job>> jobs;
    for (int i = 0; i < 3; ++i) {
        jobs.push_back(store->TakePending());
        ASSERT_TRUE(jobs.back());
    }
    std::atomic<bool> answered{false};
    std::thread request([&] { answered = store->Healthy(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pqxx::connection raw(url);
    pqxx::work w(raw);
    const int open = w.exec1("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
                             " AND backend_type = 'client backend' AND pid <> pg_backend_pid()")[0]
                         .as<int>();
    w.commit();
    EXPECT_EQ(open, 3) << "the request waits rather than opening a fourth";
    EXPECT_FALSE(answered);
    jobs[0]->Finish(false, "a verdict");
    jobs[0].reset();
    request.join();
    EXPECT_TRUE(answered) << "the returned connection served it";
}

}  // namespace

namespace {

TEST(PostgresConnections, TheLimitLeavesRoomBesideTheWorkers) {
    auto parse = [](std::vector<const char*> args) {
        args.insert(args.begin(), "schildwacht-scores");
        return scores::ParseSettings(static_cast<int>(args.size()), args.data());
    };
    EXPECT_EQ(scores::ConnectionCount(parse({"--workers", "4"})), 20);
    EXPECT_EQ(scores::ConnectionCount(parse({"--workers", "4", "--db-connections", "5"})), 5);
    try {
        parse({"--workers", "4", "--db-connections", "4"});
        ADD_FAILURE() << "four connections for four workers leave none for the requests";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("--db-connections 4"), std::string::npos) << e.what();
    }
}

}  // namespace

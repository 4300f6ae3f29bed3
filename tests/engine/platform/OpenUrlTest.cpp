// Opening web addresses: what is refused, the opener's argument vector, and starting a
// detached process. No browser is started: the opener is replaced where a URL is accepted.
#include "engine/platform/OpenUrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/Log.h"

using namespace engine;

namespace {

// Puts a recorder in place of the process starter: it stores each argument vector and answers with
// spawnResult, so a test can see what would have been started and play a failed start.
class OpenUrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::SetConsole(false);
        listener_ = log::AddListener([this](log::Level l, const std::string& t) {
            if (l == log::Level::Error) errors.push_back(t);
        });
        platform::SetSpawner([this](const std::vector<std::string>& argv) {
            spawned.push_back(argv);
            return spawnResult;
        });
    }
    void TearDown() override {
        // Both hooks are global and capture this fixture, so they are taken out before it is
        // destroyed.
        platform::SetSpawner({});
        log::RemoveListener(listener_);
    }

    std::vector<std::vector<std::string>> spawned;
    bool spawnResult = true;
    std::vector<std::string> errors;
    int listener_ = 0;
};

struct UrlCase {
    const char* url;
    bool accepted;
    // GoogleTest finds this by argument-dependent lookup and prints the URL when a case fails,
    // instead of the struct's raw bytes.
    friend void PrintTo(const UrlCase& c, std::ostream* os) { *os << '"' << c.url << '"'; }
};

// OpenUrlTest already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class OpenUrlAddresses : public OpenUrlTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(OpenUrlAddresses, OnlyWebAddressesReachTheOpener) {
    const UrlCase c = GetParam();
    EXPECT_EQ(OpenUrl(c.url), c.accepted);
    if (c.accepted) {
        ASSERT_EQ(spawned.size(), 1u);
        // One argument, exactly as given: no shell splits or expands it.
        EXPECT_EQ(spawned[0], (std::vector<std::string>{platform::OpenerCommand(c.url)[0], c.url}));
        EXPECT_TRUE(errors.empty());
    } else {
        // A refusal has to come before the spawner is called, and it logs exactly one line.
        EXPECT_TRUE(spawned.empty());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("only http:// and https://"), std::string::npos) << errors[0];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Platform, OpenUrlAddresses,
    ::testing::Values(UrlCase{"https://example.org/", true}, UrlCase{"http://example.org", true},
                      UrlCase{"HTTPS://Example.org/a?b=c&d=$(reboot)|x;y#z", true},  // only odd to a shell
                      UrlCase{"https://example.org/'quoted';`x`", true},
                      UrlCase{"", false}, UrlCase{"example.org", false}, UrlCase{"www.example.org/page", false},
                      UrlCase{"ftp://example.org/file", false}, UrlCase{"file:///etc/passwd", false},
                      UrlCase{"javascript:alert(1)", false}, UrlCase{"mailto:someone@example.org", false},
                      UrlCase{"-https://example.org", false}, UrlCase{" https://example.org", false},
                      UrlCase{"https://", false}, UrlCase{"http:///path", false}, UrlCase{"https:example.org", false},
                      UrlCase{"https://example.org/a b", false}, UrlCase{"https://example.org/\nfake log line", false}));

TEST_F(OpenUrlTest, RefusalLineShowsNoControlCharacters) {
    // The refused address holds a line break, which copied as it is would split the log entry in
    // two.
    OpenUrl("ftp://x\ny");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].find('\n'), std::string::npos) << errors[0];
}

TEST_F(OpenUrlTest, ReportsWhetherTheOpenerStarted) {
    // The address is fine and the spawner is called once, so the false can only be the spawner's
    // own answer passed on.
    spawnResult = false;
    EXPECT_FALSE(OpenUrl("https://example.org"));
    EXPECT_EQ(spawned.size(), 1u);
}

// Calls SpawnDetached directly with real programs, without the fixture's recorder.
TEST(OpenUrlSpawn, StartsAProgramWithoutWaitingAndReportsOneThatIsMissing) {
    log::SetConsole(false);
    std::vector<std::string> errors;
    const int id = log::AddListener([&errors](log::Level l, const std::string& t) {
        if (l == log::Level::Error) errors.push_back(t);
    });
    EXPECT_TRUE(platform::SpawnDetached({"true"}));
    EXPECT_TRUE(errors.empty());
    // The failed start must be known by the time the call returns: it gives false and one error
    // line naming the program.
    EXPECT_FALSE(platform::SpawnDetached({"schildwacht-no-such-program", "https://example.org"}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("schildwacht-no-such-program"), std::string::npos) << errors[0];
    EXPECT_FALSE(platform::SpawnDetached({}));
    // The listener holds a reference to the local vector, so it must not outlive this test.
    log::RemoveListener(id);
}

}  // namespace

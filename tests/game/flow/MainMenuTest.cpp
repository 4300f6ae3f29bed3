// The main menu's script: its panels and sounds, the first-start defaults, the credits once,
// and the web links.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "engine/platform/OpenUrl.h"
#include "game/flow/BestTimeLabel.h"
#include "game/flow/Menue_Script.h"
#include "game/flow/OpenWebsites.h"
#include "support/GameFixture.h"

namespace {

using engine::PlayerPrefs;
using game::Menue_Script;

// Drives the menu script on a small panel scene and checks what it shows, logs, plays and stores.
// Start loads the scene and runs its first frame, in which the script does its start-up work;
// Reload does the same again in the same world, so stored preferences carry over. Tests that need
// a preference in place before that work load the scene themselves, write the value and only then
// run the frame. Link tests replace or imitate the program that opens addresses.
class MainMenu : public testing_support::GameFixture {
protected:
    void Start() {
        Load("MenuPanels.json", 0);
        Frames(1);
        menu = world->FindFirst<Menue_Script>();
    }
    // The menu shown again, as after coming back from a level; the stored preferences stay.
    void Reload() {
        world->LoadSceneFileNow(std::string(SCHILDWACHT_SOURCE_DIR) + "/tests/game/fixtures/MenuPanels.json", 0);
        Frames(1);
        // The earlier pointer belonged to the scene just replaced, so it is looked up anew.
        menu = world->FindFirst<Menue_Script>();
    }
    bool Shown(const std::string& panel) const { return Object("Menu/" + panel)->activeSelf(); }
    // The log is kept across reloads, so a count that is still 1 after several starts means the
    // first-start branch ran once.
    int Yums() const { return static_cast<int>(std::count(infos.begin(), infos.end(), "yum 1. mal")); }

    Menue_Script* menu = nullptr;
};

TEST_F(MainMenu, TheFirstStartWritesTheDefaultsOnce) {
    Start();
    EXPECT_EQ(Yums(), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("DifficultySet"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("Difficulty"), 2);
    // Differs from the default 2, so a second writing of the defaults would show.
    PlayerPrefs::SetInt("Difficulty", 3);
    Reload();
    Reload();
    EXPECT_EQ(Yums(), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("Difficulty"), 3) << "a chosen difficulty survives later starts";
}

TEST_F(MainMenu, ADifficultyWithoutTheFirstStartMarkIsReplaced) {
    Load("MenuPanels.json", 0);
    // Written between the load and the first frame, so the script finds it at its start.
    // DifficultySet is still absent, which makes this a first start, and the 3 gives way to 2.
    PlayerPrefs::SetInt("Difficulty", 3);
    Frames(1);
    EXPECT_EQ(PlayerPrefs::GetInt("Difficulty"), 2);
    EXPECT_EQ(Yums(), 1);
}

TEST_F(MainMenu, TheCreditsOpenOnceAfterTheGameWasFinished) {
    Load("MenuPanels.json", 0);
    // Has to be there before the first frame, where the script reads it. Showing the credits sets
    // it back to 0, which is why the reload keeps them closed.
    PlayerPrefs::SetInt("CompletedGame", 1);
    Frames(1);
    EXPECT_TRUE(Shown("CreditsPanel"));
    EXPECT_EQ(PlayerPrefs::GetInt("CompletedGame"), 0);
    Reload();
    EXPECT_FALSE(Shown("CreditsPanel"));
}

TEST_F(MainMenu, EachPanelOperationWithItsSound) {
    Start();
    struct Case {
        void (Menue_Script::*op)();
        const char* panel;
        bool shown;
        int sounds;
    };
    // The order matters: all cases run on one menu, and each close works on the panel its
    // predecessor opened. Opening the credits is the one opening without a sound.
    const std::vector<Case> cases = {
        {&Menue_Script::OpenLVSelect, "LVPanel", true, 1},
        {&Menue_Script::CloseLVSelect, "LVPanel", false, 0},
        {&Menue_Script::OpenSettings, "SettingsPanel", true, 1},
        {&Menue_Script::CloseSettings, "SettingsPanel", false, 0},
        {&Menue_Script::OpenCredits, "CreditsPanel", true, 0},
        {&Menue_Script::CloseCredits, "CreditsPanel", false, 0},
        {&Menue_Script::OpenLeaderboards, "Leaderboardspanel", true, 1},
        {&Menue_Script::CloseLeaderboards, "Leaderboardspanel", false, 0},
    };
    for (const Case& c : cases) {
        // The play count runs on through the loop, so each case is judged by its difference.
        const int before = Plays("ButtonPress");
        (menu->*c.op)();
        EXPECT_EQ(Shown(c.panel), c.shown) << c.panel;
        EXPECT_EQ(Plays("ButtonPress") - before, c.sounds) << c.panel << (c.shown ? " open" : " close");
    }
}

TEST_F(MainMenu, CloseAllPanelsClosesEveryPanelAndAlwaysSounds) {
    Start();
    menu->CloseAllPanels();
    EXPECT_EQ(Plays("ButtonPress"), 1) << "with every panel already closed";
    menu->OpenLVSelect();
    menu->OpenSettings();
    menu->OpenCredits();
    menu->OpenLeaderboards();
    menu->CloseAllPanels();
    for (const char* p : {"LVPanel", "SettingsPanel", "CreditsPanel", "Leaderboardspanel"}) EXPECT_FALSE(Shown(p)) << p;
    // One for the first close, three for the levels, settings and leaderboards, none for the
    // credits, and one for the last close: 1 + 3 + 0 + 1 = 5.
    EXPECT_EQ(Plays("ButtonPress"), 5);
}

// The links go to the opener as one argument each, never through a shell, and only web
// addresses go at all.
class MenuLinks : public MainMenu {
protected:
    void SetUp() override {
        // Records the arguments and reports success, so no program is started. It is in place
        // before a test loads the menu.
        engine::platform::SetSpawner([this](const std::vector<std::string>& argv) {
            started.push_back(argv);
            return true;
        });
    }
    void TearDown() override {
        // The recorder holds a pointer to this fixture, so it is removed before the fixture goes
        // away.
        engine::platform::SetSpawner(nullptr);
        MainMenu::TearDown();
    }
    std::vector<std::vector<std::string>> started;
};

TEST_F(MenuLinks, TheConfiguredLinksOpen) {
    Start();
    auto* links = world->FindFirst<game::OpenWebsites>();
    // Two empty strings would also compare equal below, so the scene must really have set a link.
    ASSERT_FALSE(links->YT.empty());
    links->OpenYT();
    links->OpenGP();
    ASSERT_EQ(started.size(), 2u);
    // The address is expected last, whichever program stands in front of it.
    EXPECT_EQ(started[0].back(), links->YT);
    EXPECT_EQ(started[1].back(), links->GP);
}

TEST_F(MenuLinks, AHostileLinkNeverReachesAShell) {
    Start();
    auto* links = world->FindFirst<game::OpenWebsites>();
    // To a shell, ';' ends a command and ${IFS} expands to whitespace, so this address would split
    // into commands there.
    links->YT = "https://example.org/;touch${IFS}/tmp/pwned;";
    links->GP = "file:///etc/passwd";
    links->OpenYT();
    links->OpenGP();
    ASSERT_EQ(started.size(), 1u) << "the file: link is refused";
    // The program and the address, nothing more; an address cut into pieces would give a longer
    // list.
    EXPECT_EQ(started[0].size(), 2u);
    EXPECT_EQ(started[0][1], links->YT) << "the address is one argument, unchanged";
    for (const char* shell : {"sh", "/bin/sh", "bash", "/bin/bash"}) EXPECT_NE(started[0][0], shell);
    EXPECT_EQ(errors.size(), 1u);
}

// The real opener path: a stand-in xdg-open records what it was given. Through a shell the
// ';' would have run the touch.
TEST_F(MainMenu, AHostileLinkReachesTheRealOpenerAsOneArgument) {
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("schildwacht-opener-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        // The inner block closes the file before it is made executable and run; a script still
        // open for writing may be cut short or refused.
        std::ofstream script(dir / "xdg-open");
        // The argument goes to args.tmp and is then renamed, so args appears only once it is
        // complete and the wait below cannot read half of it.
        script << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << (dir / "args.tmp").string() << "\"\nmv \""
               << (dir / "args.tmp").string() << "\" \"" << (dir / "args").string() << "\"\n";
    }
    ::chmod((dir / "xdg-open").c_str(), 0755);
    // Copied before setenv, which may invalidate what getenv returned. Put in front of the old
    // PATH, the directory is searched first and its xdg-open wins.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);

    Start();
    auto* links = world->FindFirst<game::OpenWebsites>();
    links->YT = "https://example.org/;touch${IFS}" + (dir / "pwned").string() + ";";
    links->OpenYT();
    // The opener may run on after OpenYT returns, so this polls for up to 200 times 10 ms, two
    // seconds. If the file never comes, the read below yields nothing and the comparison fails.
    for (int i = 0; i < 200 && !fs::exists(dir / "args"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::setenv("PATH", oldPath.c_str(), 1);

    std::ifstream in(dir / "args");
    const std::string got{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(got, links->YT);
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    std::error_code ec;
    // With an error code the removal does not throw, so a failed cleanup cannot fail the test.
    fs::remove_all(dir, ec);
}

TEST_F(MainMenu, ALevelButtonShowsItsStoredBestTime) {
    Start();
    game::BestTimeLabel label;
    label.level = 3;
    EXPECT_EQ(label.Label(), "Level 3\nNo time yet");
    PlayerPrefs::SetFloat("Highscore3", 65.25f);
    EXPECT_EQ(label.Label(), "Level 3\nBest time\n1:05.250");
    label.name = "Long Sight";
    EXPECT_EQ(label.Label(), "Level 3\nLong Sight\nBest time\n1:05.250") << "the name beside the time";
    label.name.clear();
    label.title = "The Boss";
    label.level = 5;
    PlayerPrefs::SetFloat("Highscore5", 0.0625f);
    EXPECT_EQ(label.Label(), "The Boss\nBest time\n0:00.062");
}

}  // namespace

#include "backend/web/WebHost.h"

#include <emscripten.h>

#include <cerrno>
#include <exception>
#include <string>
#include <spawn.h>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/platform/Log.h"
#include "engine/platform/OpenUrl.h"
#include "engine/platform/SafeFile.h"
#include "engine/ui/Button.h"

// The page's side (page/pre.js): Module.schildwacht.
EM_JS(void, schildwacht_persist, (), { Module.schildwacht.persist(); });
EM_JS(int, schildwacht_page_holds, (), { return Module.schildwacht.held ? 1 : 0; });
EM_JS(void, schildwacht_publish, (double frames, int scene, int player, double x, double y, int children, int shield, int clicks,
                                  const char* clicked), {
    Module.schildwacht.state = {frames: frames, scene: scene, player: !!player, x: x, y: y, children: children, shield: shield,
                                clicks: clicks, clicked: UTF8ToString(clicked)};
});
EM_JS(int, schildwacht_open_link, (const char* url), {
    return window.open(UTF8ToString(url), "_blank", "noopener") ? 1 : 0;
});

// The native opener starts a process; a page has none to start. OpenUrl's spawner is replaced
// in Start(), so this only satisfies the linker.
extern "C" int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                            char* const[], char* const[]) {
    return ENOSYS;
}

namespace engine::web {
namespace {

std::function<bool()>& Turn() {
    static std::function<bool()> turn;
    return turn;
}

World* g_world = nullptr;
int g_clicks = 0;
std::string g_clicked;

void Publish() {
    if (!g_world) return;
    GameObject* player = g_world->FindPath("Player");
    GameObject* shield = g_world->FindPath("Player/Shield");
    const Vec2 at = player ? player->transform().position() : Vec2{};
    schildwacht_publish(static_cast<double>(Time::frameCount), g_world->activeSceneIndex(), player != nullptr, at.x, at.y,
                        player ? static_cast<int>(player->children().size()) : 0,
                        shield ? (shield->activeInHierarchy() ? 1 : 0) : -1, g_clicks, g_clicked.c_str());
}

void Frame() {
    // An exception thrown in a frame would reach the browser as a bare number: it ends the game
    // with its message instead, as the native loop's caller does.
    bool going = false;
    try {
        going = Turn()();
    } catch (const std::exception& e) {
        log::Error(std::string("The game stopped: ") + e.what());
    }
    Publish();
    if (!going) emscripten_cancel_main_loop();
}

}  // namespace

void Start() {
    platform::SetReplacedListener([](const std::filesystem::path&) { schildwacht_persist(); });
    // The opener's command line is {opener, address}: the address goes to a new tab.
    platform::SetSpawner([](const std::vector<std::string>& argv) {
        return argv.size() >= 2 && schildwacht_open_link(argv.back().c_str()) != 0;
    });
}

void Watch(World& world) {
    g_world = &world;
    // Told of every click, after whoever listened before (a recording).
    ui::Button::clicked = [before = ui::Button::clicked](ui::Button& b) {
        if (before) before(b);
        ++g_clicks;
        g_clicked = b.gameObject().Path();
    };
}

bool PageHolds() { return schildwacht_page_holds() != 0; }

void RunEveryFrame(std::function<bool()> turn) {
    Turn() = std::move(turn);
    // 0: the browser's own rate (requestAnimationFrame); 1: unwinds to the browser from here.
    emscripten_set_main_loop(Frame, 0, 1);
    __builtin_unreachable();
}

}  // namespace engine::web

#include "backend/web/WebHost.h"

#include <emscripten.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>
#include <spawn.h>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/platform/Log.h"
#include "engine/platform/OpenUrl.h"
#include "engine/platform/SafeFile.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

// The page's side (page/pre.js): Module.schildwacht.
EM_JS(void, schildwacht_persist, (), { Module.schildwacht.persist(); });
EM_JS(int, schildwacht_page_holds, (), { return Module.schildwacht.held ? 1 : 0; });
EM_JS(void, schildwacht_publish, (double frames, int scene, int player, double x, double y, int children, int shield, int clicks,
                                  const char* clicked), {
    Module.schildwacht.state = {frames: frames, scene: scene, player: !!player, x: x, y: y, children: children, shield: shield,
                                clicks: clicks, clicked: UTF8ToString(clicked)};
});
EM_JS(int, schildwacht_timing, (), { return Module.schildwacht.timing ? 1 : 0; });
EM_JS(int, schildwacht_asked_bytes, (), {
    var asked = Module.schildwacht.asked || [];
    return asked.length ? lengthBytesUTF8(JSON.stringify(asked)) + 1 : 0;
});
EM_JS(void, schildwacht_take_asked, (char* out, int bytes), {
    stringToUTF8(JSON.stringify(Module.schildwacht.asked), out, bytes);
    Module.schildwacht.asked = [];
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

// The frame-work timer: the time each turn of the loop takes in the page's thread, while the
// page asks for it.
struct WorkTimer {
    bool on = false;
    long frames = 0;
    double sum = 0, longest = 0;  // ms

    void Follow(bool asked) {
        if (asked == on) return;
        on = asked;
        if (on) {
            *this = WorkTimer{true};
            return;
        }
        char line[128];
        std::snprintf(line, sizeof line, "Frame work: %.2f ms mean over %ld frames (longest %.2f ms)",
                      frames > 0 ? sum / static_cast<double>(frames) : 0.0, frames, longest);
        log::Info(line);
    }
    void Add(double ms) {
        ++frames;
        sum += ms;
        longest = std::max(longest, ms);
    }
};
WorkTimer g_work;

void Frame() {
    g_work.Follow(schildwacht_timing() != 0);
    const double start = emscripten_get_now();
    // An exception thrown in a frame would reach the browser as a bare number: it ends the game
    // with its message instead, as the native loop's caller does.
    bool going = false;
    try {
        going = Turn()();
    } catch (const std::exception& e) {
        log::Error(std::string("The game stopped: ") + e.what());
    }
    Publish();
    if (g_work.on) g_work.Add(emscripten_get_now() - start);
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

std::string TakeActions() {
    const int bytes = schildwacht_asked_bytes();
    if (bytes <= 0) return {};
    std::string text(static_cast<size_t>(bytes), '\0');
    schildwacht_take_asked(text.data(), bytes);
    text.resize(text.find('\0'));
    return text;
}

void RunEveryFrame(std::function<bool()> turn) {
    Turn() = std::move(turn);
    // 0: the browser's own rate (requestAnimationFrame); 1: unwinds to the browser from here.
    emscripten_set_main_loop(Frame, 0, 1);
    __builtin_unreachable();
}

}  // namespace engine::web

// The controls on screen as this frame laid them out: {path: {x, y, w, h, text}}, in the
// canvas's pixels (pre.js turns them into the page's CSS pixels). text: the control's label.
extern "C" EMSCRIPTEN_KEEPALIVE const char* schildwacht_controls() {
    using namespace engine;
    static std::string text;
    nlohmann::json out = nlohmann::json::object();
    if (web::g_world)
        for (const ui::UISystem::Node& n : ui::UISystem::Layout(*web::g_world, Camera::OutputSize())) {
            const GameObject& o = *n.object;
            if (!o.activeInHierarchy()) continue;
            if (!o.GetComponent<ui::Button>() && !o.GetComponent<ui::Joystick>() && !o.GetComponent<ui::JoystickZone>())
                continue;
            nlohmann::json c = {{"x", n.screen.x}, {"y", n.screen.y}, {"w", n.screen.w}, {"h", n.screen.h}};
            if (const auto* label = o.GetComponentInChildren<ui::Text>()) c["text"] = label->text;
            out[o.Path()] = std::move(c);
        }
    text = out.dump();
    return text.c_str();
}

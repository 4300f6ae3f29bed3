// The windowed figures: level 4's ring room as its fight begins, the full-room view, and the main
// menu, each drawn into a 1600x720 window by SDL's software renderer, whole frames (game, world,
// UI, present) with the draw calls each one hands to SDL. It needs a display: ./dev bench runs it under a virtual one
// with SCHILDWACHT_WINDOWED_BENCH=1; without that variable it is not registered.
#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <utility>
#include <memory>

#include "BenchSupport.h"
#include "app/Actions.h"
#include "backend/sdl/SdlRenderer.h"
#include "engine/World.h"
#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Services.h"
#include "engine/render/CameraDirector.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UISystem.h"

namespace {

constexpr int kWidth = 1600, kHeight = 720;
constexpr int kWarmup = 240;  // four seconds: the room's doors have shut and its enemies are awake
constexpr int kFrames = 600;
constexpr float kFrame = 1.0f / 60.0f;

app::Action Set(const std::string& path, nlohmann::json value) {
    app::Action a;
    a.kind = app::Action::Kind::Set;
    a.target = path;
    a.value = std::move(value);
    return a;
}

// Loads the scene, puts it where the figure is taken and warms it up.
using Setup = std::function<void(engine::World&)>;

void Windowed(benchmark::State& state, const Setup& setup) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError((std::string("no display: ") + SDL_GetError()).c_str());
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, 0);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // as the game's software fallback does
    SDL_Renderer* sdl = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!sdl) {
        state.SkipWithError((std::string("no software renderer: ") + SDL_GetError()).c_str());
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    {
        auto renderer = std::make_unique<engine::sdl::SdlRenderer>(sdl);
        engine::World world(bench::SourceRoot() + "/assets");
        engine::platform::ServiceOptions services;
        services.assetRoot = world.assetRoot();
        services.offline = true;
        engine::platform::StartServices(services);
        engine::PlayerPrefs::OpenInMemory();
        engine::Input::Reset();
        engine::ui::UISystem ui;
        double renderSeconds = 0;
        world.hooks.input = [&] {
            engine::Input::BeginFrame();
            ui.ProcessInput(world, *renderer);
        };
        world.hooks.cameras = [&] { engine::CameraDirector::UpdateAll(world); };
        world.hooks.render = [&] {
            const auto t0 = std::chrono::steady_clock::now();
            engine::RenderSystem::Draw(world, *renderer);
            ui.Draw(world, *renderer);
            renderer->Present();
            renderSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        };
        world.LoadBuildList();
        setup(world);
        renderer->ResetDrawCalls();
        renderSeconds = 0;
        bench::FrameWindow frames(state);
        frames.Run([&] { world.Frame(kFrame); });
        frames.Report();
        const double n = static_cast<double>(frames.frames());
        state.counters["render_ms"] = n > 0 ? renderSeconds / n * 1e3 : 0;
        state.counters["draw_calls"] = n > 0 ? static_cast<double>(renderer->drawCalls()) / n : 0;
        state.SetLabel(bench::Budget("mean <= 12 ms", frames.cpuMeanSeconds() <= 12e-3));
        world.hooks = {};
    }
    engine::platform::StopServices();
    SDL_DestroyRenderer(sdl);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void BM_WindowedBusyRoom(benchmark::State& state) {
    Windowed(state, [](engine::World& world) {
        world.LoadSceneNow(4);
        // Onto the ring room's entry trigger, with lives enough to stand the whole window.
        app::ApplyAction(world, Set("Player.position", {30, 16.5}));
        app::ApplyAction(world, Set("Player:LivesManager.currentLives", 1e6));
        for (int i = 0; i < kWarmup; ++i) world.Frame(kFrame);
    });
}

// The main menu once its buttons have come in, its backdrop still moving.
void BM_WindowedMenu(benchmark::State& state) {
    Windowed(state, [](engine::World& world) {
        world.LoadSceneNow(0);
        for (int i = 0; i < kWarmup; ++i) world.Frame(kFrame);
    });
}

const bool kRegistered = [] {
    if (std::getenv("SCHILDWACHT_WINDOWED_BENCH"))
        for (auto [name, fn] : {std::pair{"BM_WindowedBusyRoom", &BM_WindowedBusyRoom},
                                std::pair{"BM_WindowedMenu", &BM_WindowedMenu}})
            benchmark::RegisterBenchmark(name, fn)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace

// Fuzzes the headless runner's script: parsed as the runner reads it, and a script that parses
// runs for a few frames on a small scene with the player and its controls. A script may be
// refused (std::invalid_argument naming the file); every crash is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "app/Args.h"
#include "app/Headless.h"
#include "app/Script.h"
#include "engine/io/Json.h"
#include "engine/io/SceneLoader.h"

namespace {

const char* kScene = R"({"objects": [{"name": "Player", "template": "Player"}, {"name": "PlayerUI", "template": "PlayerUI"},
  {"name": "Wall", "layer": 6, "position": [3, 0], "components": {"BoxCollider": {"size": [1, 4]}}}]})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        app::ParseScript(engine::ParseJson(text, "fuzz.json"), "fuzz.json");
    } catch (const engine::JsonError&) {
        return 0;
    } catch (const std::invalid_argument&) {
        return 0;
    }
    static const fuzz::fs::path root = [] {
        const fuzz::fs::path r = fuzz::AssetFolder();
        std::ofstream(r / "scenes" / "script-scene.json") << kScene;
        // The scene itself must run, or every input would only test its refusal.
        app::Args args;
        args.headless = true;
        args.sceneFile = (r / "scenes" / "script-scene.json").string();
        args.frames = 1;
        if (app::RunHeadless(args, r.string()) != 0) {
            std::fprintf(stderr, "fuzz_script: the harness's scene does not load; rebuild build-asan\n");
            std::abort();
        }
        return r;
    }();
    const fuzz::fs::path script = root / "script.json";
    fuzz::WriteFile(script, data, size);
    app::Args args;
    args.headless = true;
    args.sceneFile = (root / "scenes" / "script-scene.json").string();
    args.frames = 20;
    args.script = script.string();
    engine::SceneLoader::ClearCache();
    app::RunHeadless(args, root.string());  // a refusal is one line and status 1; crashes are the findings
    return 0;
}

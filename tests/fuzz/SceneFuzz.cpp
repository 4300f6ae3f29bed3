// Fuzzes the scene and template loader: the input is loaded as a scene, copied as a template
// into that scene, and the result runs for a few frames. A file may be refused (SceneError);
// anything else that escapes, and every crash, is a finding.
#include <cstdint>

#include "FuzzSupport.h"
#include "engine/World.h"
#include "engine/io/SceneLoader.h"
#include "engine/platform/Log.h"
#include "engine/platform/PlayerPrefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        engine::log::SetConsole(false);
        engine::PlayerPrefs::OpenInMemory();
        return true;
    }();
    (void)once;
    const fuzz::fs::path root = fuzz::AssetFolder();
    fuzz::WriteFile(root / "scenes" / "fuzz.json", data, size);
    fuzz::WriteFile(root / "templates" / "Fuzz.json", data, size);
    engine::SceneLoader::ClearCache();
    {
        engine::World world(root.string());
        try {
            world.LoadSceneNow(0);
        } catch (const engine::SceneError&) {
        }
        try {
            world.Instantiate("Fuzz", {1, 1});
        } catch (const engine::SceneError&) {
        }
        for (int i = 0; i < 5; ++i) world.Frame(1.0f / 60.0f);
    }
    engine::PlayerPrefs::OpenInMemory();  // components may have written preferences
    return 0;
}

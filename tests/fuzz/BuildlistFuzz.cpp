// Fuzzes the build list (scenes/build.json): read as the game reads it at start. It may be
// refused with a SceneError naming the file; what it accepts is one name per entry, and a world
// on it knows that many scenes and refuses an index past them with a SceneError too.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/World.h"
#include "engine/io/Json.h"
#include "engine/io/SceneLoader.h"
#include "engine/platform/Log.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::fs::path root = [] {
        engine::log::SetConsole(false);
        const fuzz::fs::path r = fuzz::ScratchDir("buildlist");
        fuzz::fs::create_directories(r / "scenes");
        return r;
    }();
    fuzz::WriteFile(root / "scenes" / "build.json", data, size);
    std::vector<std::string> list;
    try {
        list = engine::SceneLoader::ReadBuildList(root.string());
    } catch (const engine::SceneError& e) {
        Check(std::string(e.what()).find("build.json") != std::string::npos);  // names the file
        return 0;
    }
    // Accepted: the text is JSON whose "scenes" array gave exactly these names.
    const auto j = engine::ParseOrderedJson(std::string(reinterpret_cast<const char*>(data), size), "build.json");
    Check(j.is_object() && j.contains("scenes") && j["scenes"].is_array());
    Check(j["scenes"].size() == list.size());
    engine::World world(root.string());
    world.LoadBuildList();
    Check(world.sceneCount() == static_cast<int>(list.size()));
    try {
        world.LoadSceneNow(world.sceneCount());
        Check(false);
    } catch (const engine::SceneError&) {
    }
    return 0;
}

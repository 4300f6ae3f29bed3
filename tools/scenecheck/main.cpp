// scenecheck [--assets DIR] [SCENE.json ...]: checks the build list's scenes and every scene
// file (or the files named), one line per problem or warning; exit status 1 when any problem is
// found (warnings alone leave it 0).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "scenecheck/SceneCheck.h"

int main(int argc, char** argv) {
    std::string root = "assets";
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--assets") == 0 && i + 1 < argc) {
            root = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::puts("usage: scenecheck [--assets DIR] [SCENE.json ...]\n"
                      "Checks the build list's scenes and every scene file of DIR/scenes (default: assets),\n"
                      "or only the files named. Prints one line per problem or warning; exit status 1 when\n"
                      "any problem is found (warnings alone leave it 0).");
            return 0;
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr, "scenecheck: unknown option '%s'\n", argv[i]);
            return 2;
        } else {
            files.push_back(argv[i]);
        }
    }
    try {
        const auto rules = scenecheck::LoadRules(root);
        auto scenes = scenecheck::ScenesOf(root);
        if (!files.empty()) {
            std::vector<scenecheck::SceneToCheck> chosen;
            for (const auto& f : files) {
                scenecheck::SceneToCheck s{f, -1, scenecheck::Kind::Other};
                const auto want = std::filesystem::weakly_canonical(f);
                for (const auto& known : scenes)
                    if (std::filesystem::weakly_canonical(known.path) == want) s = {f, known.buildIndex, known.kind};
                chosen.push_back(s);
            }
            scenes = chosen;
        }
        int bad = 0;
        size_t warned = 0;
        for (const auto& s : scenes) {
            const auto problems = scenecheck::CheckScene(root, s, rules);
            for (const auto& p : problems) std::printf("%s\n", p.c_str());
            bad += problems.empty() ? 0 : 1;
            const auto warnings = scenecheck::WarnScene(root, s);
            for (const auto& w : warnings) std::printf("%s\n", w.c_str());
            warned += warnings.size();
        }
        std::fflush(stdout);
        std::fprintf(stderr, "scenecheck: %zu scene(s), %d with problems, %zu warning(s)\n", scenes.size(), bad, warned);
        return bad ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scenecheck: %s\n", e.what());
        return 2;
    }
}

#pragma once
// Checking a run document by replaying it: the time is the replay's, to the millisecond, or
// the run is rejected with the reason.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "app/Headless.h"

namespace app {

struct Verdict {
    bool verified = false;
    std::int64_t timeMs = 0;  // the document's, when verified
    std::string reason;       // when rejected
};

Verdict VerifyRun(const nlohmann::json& document, const std::string& assetRoot, const ReplayLimits& limits = {});
// The document as text (a file's or a request's), read with the game's JSON limits.
Verdict VerifyRunText(const std::string& text, const std::string& where, const std::string& assetRoot,
                      const ReplayLimits& limits = {});

// `--headless --verify FILE`: prints "verified T" or "rejected REASON"; returns 0 or 1.
int RunVerify(const std::string& file, const std::string& assetRoot);

}  // namespace app

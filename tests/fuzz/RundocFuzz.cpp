// Fuzzes what the score server does with the body of POST /v1/runs: read it with the game's
// JSON limits, read its run-document shape, keep the document as the server stores it, and
// judge it as the verifier child does, with a game-time cap of a few frames so only documents
// that claim a tiny time are replayed at all. A finding is a crash, an exception that escapes,
// a refusal without a one-line reason the server can send as {"error": ...}, or a stored
// document the verifier cannot read back as the same document.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "app/RunDocument.h"
#include "app/Verify.h"
#include "engine/io/Json.h"
#include "engine/platform/Log.h"

namespace {

using nlohmann::json;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// What a 400 carries: a reason the server can put in its JSON answer as it does (a reason may
// quote bytes of the body that are not UTF-8).
void CheckRefusal(const std::string& reason) {
    Check(!reason.empty());
    Check(!json({{"error", reason}}).dump(-1, ' ', false, json::error_handler_t::replace).empty());
}

// A rejection is the verifier child's one line: its reason must fit on it.
void CheckRejection(const std::string& reason) {
    CheckRefusal(reason);
    Check(reason.find('\n') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string assets = [] {
        engine::log::SetConsole(false);
        return std::string(SCHILDWACHT_SOURCE_DIR) + "/assets";
    }();
    if (size > (1u << 20)) return 0;  // the server refuses bodies past 1 MB unread
    const std::string body(reinterpret_cast<const char*>(data), size);
    json parsed;
    try {
        parsed = engine::ParseJson(body, "body");
    } catch (const engine::JsonError& e) {
        CheckRefusal(e.what());
        return 0;
    }
    app::RunDocument run;
    try {
        run = app::ParseRunDocument(parsed);
    } catch (const std::invalid_argument& e) {
        CheckRefusal(e.what());
        return 0;
    }
    // Accepted: stored as it was read, and read back by the verifier child as the same run.
    const std::string stored = parsed.dump();
    const json again = engine::ParseJson(stored, "run");
    Check(again == parsed);
    const app::RunDocument reread = app::ParseRunDocument(again);
    Check(reread.level == run.level && reread.difficulty == run.difficulty && reread.timeMs == run.timeMs &&
          reread.version == run.version && reread.build == run.build);
    Check(app::ParseRunDocument(app::ToJson(run)).inputs == run.inputs);

    app::ReplayLimits limits;
    limits.gameSeconds = 0.05;  // three frames
    limits.cpuSeconds = 1;
    const app::Verdict v = app::VerifyRunText(stored, "run", assets, limits);
    if (v.verified) Check(v.timeMs == run.timeMs);
    else CheckRejection(v.reason);
    return 0;
}

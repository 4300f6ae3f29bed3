#include "engine/platform/TextEntry.h"

namespace engine::platform {
namespace {

struct Entry {
    bool wanted = false;
    std::string typed;
};

Entry& S() {
    static Entry e;
    return e;
}

}  // namespace

void StartTextEntry() {
    S().wanted = true;
    S().typed.clear();
}

void StopTextEntry() {
    S().wanted = false;
    S().typed.clear();
}

bool TextEntryWanted() { return S().wanted; }

void AddTypedText(const std::string& utf8) {
    if (S().wanted) S().typed += utf8;
}

std::string TakeTypedText() {
    std::string t;
    t.swap(S().typed);
    return t;
}

}  // namespace engine::platform

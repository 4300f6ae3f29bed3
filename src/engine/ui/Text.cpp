#include "engine/ui/Text.h"

#include <iterator>

namespace engine::ui {
namespace {
// Must keep the order of TextAnchor, since the index is the enum value: MiddleRight is 5, the
// sixth name.
constexpr const char* kAnchorNames[] = {"UpperLeft",  "UpperCenter",  "UpperRight", "MiddleLeft", "MiddleCenter",
                                        "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
}

const char* TextAnchorName(TextAnchor a) {
    const auto i = static_cast<size_t>(a);
    return i < std::size(kAnchorNames) ? kAnchorNames[i] : "?";
}

void Text::Reflect(Type<Text>& t) {
    t.field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("color", &Text::color)
        .field("alignment", &Text::alignment)
        .field("title", &Text::title);
}

SCHILDWACHT_COMPONENT(Text);

}  // namespace engine::ui

namespace engine {

void Codec<ui::TextAnchor>::Read(const json& v, ui::TextAnchor& out, LoadContext&) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        // The match is exact, including case.
        for (size_t i = 0; i < std::size(ui::kAnchorNames); ++i)
            if (s == ui::kAnchorNames[i]) {
                out = static_cast<ui::TextAnchor>(i);
                return;
            }
    }
    // Reached by unknown names and by values that aren't strings; out is left unchanged.
    throw ReflectError("expected one of UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, "
                       "LowerLeft, LowerCenter, LowerRight; got " +
                       (v.is_string() ? "\"" + v.get<std::string>() + "\"" : JsonTypeName(v)));
}

}  // namespace engine

#include "engine/ui/Image.h"

#include <iterator>

namespace engine::ui {
namespace {
constexpr const char* kStyleNames[] = {"Plain", "Panel", "Button"};
}

SCHILDWACHT_COMPONENT(Image);
SCHILDWACHT_COMPONENT(Panel);

}  // namespace engine::ui

namespace engine {

void Codec<ui::ImageStyle>::Read(const json& v, ui::ImageStyle& out, LoadContext&) {
    if (v.is_string())
        for (size_t i = 0; i < std::size(ui::kStyleNames); ++i)
            if (v.get<std::string>() == ui::kStyleNames[i]) {
                out = static_cast<ui::ImageStyle>(i);
                return;
            }
    throw ReflectError("expected one of Plain, Panel, Button; got " +
                       (v.is_string() ? "\"" + v.get<std::string>() + "\"" : JsonTypeName(v)));
}

json Codec<ui::ImageStyle>::Write(const ui::ImageStyle& s) { return ui::kStyleNames[static_cast<size_t>(s)]; }

}  // namespace engine

/*
 * Makes the probe's methods and its reference field reachable by name, as bindings in scene files
 * need.
 */
#include "UiFixture.h"

namespace ui_test {

void UiProbe::Reflect(engine::Type<UiProbe>& t) {
    t.method("Hit", &UiProbe::Hit).method("Count", &UiProbe::Count).method("Value", &UiProbe::Value);
    t.method("Boom", &UiProbe::Boom).field("missing", &UiProbe::missing);
}

SCHILDWACHT_COMPONENT(UiProbe);

}  // namespace ui_test

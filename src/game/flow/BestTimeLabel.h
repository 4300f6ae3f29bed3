#pragma once
// A level button's label in the main menu: the level, its name and its stored best time
// ("Level 3", "Long Sight", "Best time", "1:05.250" on four lines), or "No time yet". On an
// object with a Text.
#include <string>

#include "engine/Component.h"
#include "engine/Reflection.h"

namespace game {

class BestTimeLabel : public engine::Component {
public:
    int level = 1;      // build index
    std::string title;  // empty: "Level " + level
    std::string name;   // the level's own name, as its title card shows it; empty: none

    // The text for the stored best time.
    std::string Label() const;

    static void Reflect(engine::Type<BestTimeLabel>& t);

private:
    void OnEnable() override { Refresh(); }
    void Update() override { Refresh(); }
    void Refresh();
};

}  // namespace game

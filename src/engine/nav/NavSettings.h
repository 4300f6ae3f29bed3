#pragma once
// The scene's navigation setting ("settings": {"navigation": {...}}): where agents may walk and
// how much room the mesh keeps from walls. See docs/scene-format.md, "Navigation".
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {

struct NavSettings {
    // Ground shapes in the plane, each a simple polygon (a rectangle arrives as its four corners).
    std::vector<std::vector<Vec2>> areas;
    float agentRadius = 0.3f;  // clearance the mesh keeps from walls and from the area's rim
    float cellSize = 0.1f;     // voxel size of the build: smaller is finer and slower to build
};

// Reads and checks the "navigation" object; throws SceneError naming `where` (the scene file).
NavSettings ReadNavSettings(const nlohmann::json& navigation, const std::string& where);

// Ground triangles of a simple polygon of either winding (ear clipping); indices into `polygon`.
// Empty for fewer than three corners or a polygon that encloses no area.
std::vector<int> TriangulatePolygon(const std::vector<Vec2>& polygon);

}  // namespace engine

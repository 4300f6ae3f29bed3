#include "engine/nav/NavSettings.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/io/SceneLoader.h"

namespace engine {
namespace {

using json = nlohmann::json;

// A grid bigger than this is a typo in the area or the cell size, not a level.
constexpr double kMaxCells = 4'000'000;

// An empty key blames the navigation object itself; otherwise the key is appended, as in
// "settings.navigation.cellSize". Being noreturn, it lets callers carry on without a return after
// it.
[[noreturn]] void Fail(const std::string& where, const std::string& key, const std::string& what) {
    throw SceneError(where + ": settings.navigation" + (key.empty() ? "" : "." + key) + ": " + what);
}

// Shoelace sum, positive for counter-clockwise corners: (0,0), (1,0), (1,1), (0,1) sums to 2 and
// gives 1. j trails i, starting at the last corner to include the closing edge.
double SignedArea(const std::vector<Vec2>& p) {
    double a = 0;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
        a += static_cast<double>(p[j].x) * p[i].y - static_cast<double>(p[i].x) * p[j].y;
    return a / 2;
}

// True only when each segment's ends lie strictly on opposite sides of the other; touching ends
// and collinear overlaps do not count.
bool SegmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    const float d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0;
}

// Compares each pair of edges that share no corner, hence j starting at i + 2. The cost grows with
// the square of the corner count.
bool IsSimple(const std::vector<Vec2>& p) {
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;  // neighbours through the closing edge
            if (SegmentsCross(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) return false;
        }
    return true;
}

Vec2 ReadPoint(const json& v, const std::string& where, const std::string& key) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        Fail(where, key, "expected a point [x, y]");
    const Vec2 p{v[0].get<float>(), v[1].get<float>()};
    // Checked after the conversion, since a JSON number beyond float's range, such as 1e300, only
    // becomes infinite there.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) Fail(where, key, "coordinates must be finite");
    return p;
}

std::vector<Vec2> ReadShape(const json& shape, const std::string& where, const std::string& key) {
    if (!shape.is_array() || shape.size() < 2)
        Fail(where, key, "expected a rectangle [[minX, minY], [maxX, maxY]] or a polygon of three or more points");
    std::vector<Vec2> pts;
    for (size_t i = 0; i < shape.size(); ++i) pts.push_back(ReadPoint(shape[i], where, key + "[" + std::to_string(i) + "]"));
    if (pts.size() == 2) {
        const Vec2 lo = pts[0], hi = pts[1];
        if (!(lo.x < hi.x) || !(lo.y < hi.y))
            Fail(where, key, "a rectangle [[minX, minY], [maxX, maxY]] needs minX < maxX and minY < maxY");
        // [[0, 0], [4, 2]] becomes (0,0), (4,0), (4,2), (0,2), counter-clockwise. Polygons keep
        // the winding they came with, as TriangulatePolygon takes either.
        return {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
    }
    // A bow-tie with equal halves has a signed area of zero, so it is refused here rather than by
    // the crossing test.
    if (std::abs(SignedArea(pts)) < 1e-6) Fail(where, key, "the polygon encloses no area");
    if (!IsSimple(pts)) Fail(where, key, "the polygon's edges cross each other");
    return pts;
}

// Only an absent key yields the default; a key present with null or a string is an error.
float ReadPositive(const json& nav, const char* key, float def, bool zeroAllowed, const std::string& where) {
    if (!nav.contains(key)) return def;
    const json& v = nav[key];
    if (!v.is_number()) Fail(where, key, "expected a number");
    const float f = v.get<float>();
    if (!std::isfinite(f) || f < 0 || (!zeroAllowed && f == 0))
        Fail(where, key, zeroAllowed ? "must be zero or more" : "must be more than zero");
    return f;
}

}  // namespace

NavSettings ReadNavSettings(const json& nav, const std::string& where) {
    if (!nav.is_object()) Fail(where, "", "expected an object with \"walkableArea\"");
    // Unknown keys are refused so that a misspelt optional key does not quietly leave its default
    // in force.
    static const std::set<std::string> known = {"walkableArea", "agentRadius", "cellSize"};
    for (auto& [k, v] : nav.items())
        if (!known.count(k)) Fail(where, "", "unknown key \"" + k + "\"");

    NavSettings s;
    s.agentRadius = ReadPositive(nav, "agentRadius", s.agentRadius, true, where);
    s.cellSize = ReadPositive(nav, "cellSize", s.cellSize, false, where);
    if (s.cellSize < 0.01f) Fail(where, "cellSize", "must be at least 0.01");
    if (s.agentRadius / s.cellSize > 250) Fail(where, "agentRadius", "must be under 250 cells (cellSize × 250)");

    if (!nav.contains("walkableArea")) Fail(where, "walkableArea", "missing");
    const json& area = nav["walkableArea"];
    if (!area.is_array() || area.empty()) Fail(where, "walkableArea", "expected a rectangle, a polygon or a list of them");
    // One shape is a list of points; a list of shapes nests one level deeper.
    const bool single = area[0].is_array() && !area[0].empty() && area[0][0].is_number();
    // [[0, 0], [4, 2]] has a number two levels down and is one rectangle; [[[0, 0], [4, 2]]] has
    // an array there and is a list of one. Malformed first elements take the list branch, where
    // ReadShape rejects them.
    if (single) {
        s.areas.push_back(ReadShape(area, where, "walkableArea"));
    } else {
        for (size_t i = 0; i < area.size(); ++i)
            s.areas.push_back(ReadShape(area[i], where, "walkableArea[" + std::to_string(i) + "]"));
    }

    // ReadShape returns at least three points and the list is not empty, so a first corner exists
    // to start the bounds from.
    Vec2 lo = s.areas[0][0], hi = lo;
    for (auto& shape : s.areas)
        for (Vec2 p : shape) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
    // Counts the box around all shapes, gaps included, because the voxel grid covers it whole: 100
    // by 80 units at cell size 0.5 is 200 × 160 = 32000 cells.
    const double cells = std::ceil((hi.x - lo.x) / s.cellSize) * std::ceil((hi.y - lo.y) / s.cellSize);
    if (cells > kMaxCells)
        Fail(where, "cellSize",
             "the walkable area spans " + std::to_string(static_cast<long long>(cells)) +
                 " cells at this cell size (at most 4000000): use a larger cellSize");
    return s;
}

// left holds the indices of the corners not yet cut off. A unit square 0, 1, 2, 3 first loses
// corner 0 as triangle 3, 0, 1, and the remaining 1, 2, 3 form the second.
std::vector<int> TriangulatePolygon(const std::vector<Vec2>& polygon) {
    std::vector<int> out;
    if (polygon.size() < 3 || std::abs(SignedArea(polygon)) < 1e-9) return out;
    std::vector<int> left(polygon.size());
    for (size_t i = 0; i < left.size(); ++i) left[i] = static_cast<int>(i);
    // Only the index list is reversed, so results still refer to the caller's order while the
    // triangles come out counter-clockwise.
    if (SignedArea(polygon) < 0) std::reverse(left.begin(), left.end());  // work counter-clockwise

    // Expects a, b, c counter-clockwise; points on an edge count as inside and so block an ear.
    auto inside = [&](Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
        return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
    };
    while (left.size() > 3) {
        const size_t n = left.size();
        bool clipped = false;
        for (size_t i = 0; i < n && !clipped; ++i) {
            // Adding n before subtracting keeps the unsigned index from wrapping: with i = 0 and n
            // = 5 the previous corner is 4.
            const int ia = left[(i + n - 1) % n], ib = left[i], ic = left[(i + 1) % n];
            const Vec2 a = polygon[static_cast<size_t>(ia)], b = polygon[static_cast<size_t>(ib)],
                       c = polygon[static_cast<size_t>(ic)];
            if (Cross(a, b, c) <= 0) continue;  // a reflex or flat corner is no ear
            bool empty = true;
            for (int k : left) {
                if (k == ia || k == ib || k == ic) continue;
                const Vec2 p = polygon[static_cast<size_t>(k)];
                // Corners that coincide with one of the ear's own are ignored; counting them as
                // inside would block the ear.
                if (p != a && p != b && p != c && inside(p, a, b, c)) {
                    empty = false;
                    break;
                }
            }
            if (!empty) continue;
            out.insert(out.end(), {ia, ib, ic});
            left.erase(left.begin() + static_cast<long>(i));
            clipped = true;
        }
        // Each pass shortens left by one corner, clipped or dropped, which guarantees that the
        // loop ends.
        if (!clipped) {
            // Only collinear corners are left: drop one, it adds no area.
            left.erase(left.begin());
        }
    }
    const Vec2 a = polygon[static_cast<size_t>(left[0])], b = polygon[static_cast<size_t>(left[1])],
               c = polygon[static_cast<size_t>(left[2])];
    // The last three corners may be collinear, in which case they add no triangle.
    if (Cross(a, b, c) > 0) out.insert(out.end(), {left[0], left[1], left[2]});
    return out;
}

}  // namespace engine

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/nav/NeighbourGrid.h"

using engine::NeighbourGrid;
using engine::Vec2;

namespace {

// Every other point within range of points[self], nearest first: what the grid must find.
std::vector<int> GridTestWithin(const std::vector<Vec2>& points, int self, float range) {
    std::vector<std::pair<float, int>> found;
    for (size_t j = 0; j < points.size(); ++j) {
        if (static_cast<int>(j) == self) continue;
        const float d2 = (points[j] - points[static_cast<size_t>(self)]).SqrLength();
        if (d2 <= range * range) found.emplace_back(d2, static_cast<int>(j));
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> out;
    for (const auto& f : found) out.push_back(f.second);
    return out;
}

std::vector<int> GridTestNearest(const NeighbourGrid& grid, int self, float range, int maxOut) {
    std::vector<NeighbourGrid::Neighbour> near(static_cast<size_t>(maxOut));
    const int n = grid.Nearest(self, range, near.data(), maxOut);
    std::vector<int> out;
    for (int k = 0; k < n; ++k) out.push_back(near[static_cast<size_t>(k)].index);
    return out;
}

}  // namespace

// Neighbours sit across every side and corner of a cell, just inside and just outside the
// range, at the edges of the filed area and on the very spot of another; the grid finds what a
// look at every point finds.
TEST(NeighbourGrid, FindsEveryNeighbourInRangeAcrossCellBordersNearestFirst) {
    struct GridCase {
        const char* what;
        float cell, range;
    };
    std::vector<Vec2> points = {
        {0.999f, 0.5f},  {1.001f, 0.5f},  {1.98f, 0.5f},   {2.02f, 0.5f},  // across a side
        {1.9f, 1.9f},    {1.7f, 1.7f},    {0.3f, 1.2f},    {1.2f, -0.05f},  // across corners
        {3.0f, 3.0f},    {3.0f, 3.0f},    {2.2f, 3.9f},    {3.9f, 2.1f},    // one spot, far corner
        {-0.5f, -0.5f},  {0.05f, 0.05f},  {0.6f, -0.45f},  {-0.45f, 0.9f},  // the low edge
    };
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-0.5f, 4.0f);
    for (int i = 0; i < 14; ++i) points.push_back({u(rng), u(rng)});
    for (const GridCase& c : {GridCase{"range as wide as the cells", 1.0f, 1.0f},
                              GridCase{"range short of the cells", 1.0f, 0.7f},
                              GridCase{"cells as wide as the range", 0.45f, 0.45f}}) {
        SCOPED_TRACE(c.what);
        NeighbourGrid grid;
        grid.Build(points, c.cell);
        for (int self = 0; self < static_cast<int>(points.size()); ++self) {
            SCOPED_TRACE(self);
            EXPECT_EQ(GridTestNearest(grid, self, c.range, 64), GridTestWithin(points, self, c.range));
            // Fewer asked for: the nearest of them.
            std::vector<int> three = GridTestWithin(points, self, c.range);
            three.resize(std::min<size_t>(three.size(), 3));
            EXPECT_EQ(GridTestNearest(grid, self, c.range, 3), three);
        }
    }
}

// A heap far denser than a query weighs still answers with the nearest it saw, never more than
// asked for, and a point far off does not blow the grid up.
TEST(NeighbourGrid, ADenseHeapAndAStrayPointStayBounded) {
    std::vector<Vec2> points;
    for (int i = 0; i < 400; ++i) points.push_back({0.01f * static_cast<float>(i % 20), 0.01f * static_cast<float>(i / 20)});
    points.push_back({1e6f, -1e6f});
    NeighbourGrid grid;
    grid.Build(points, 2.7f);
    NeighbourGrid::Neighbour near[6];
    const int n = grid.Nearest(0, 2.7f, near, 6);
    ASSERT_EQ(n, 6);
    for (int k = 0; k < n; ++k) {
        EXPECT_LT(near[k].distSqr, 2.7f * 2.7f);
        if (k > 0) {
            EXPECT_LE(near[k - 1].distSqr, near[k].distSqr);
        }
    }
    EXPECT_EQ(grid.Nearest(static_cast<int>(points.size()) - 1, 2.7f, near, 6), 0);
}

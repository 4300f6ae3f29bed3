#pragma once
// The agents' neighbours for the crowd's separation: a uniform grid of square cells, filed once a
// frame. A query looks at its own cell and the eight round it, so the cells must be at least as
// wide as any range asked for. The cost of a query stays bounded however dense the crowd: past a
// fixed number of candidates in range it stops looking, as Detour's own neighbour search does.
#include <cstdint>
#include <vector>

#include "engine/Math.h"

namespace engine {

class NeighbourGrid {
public:
    struct Neighbour {
        int index = 0;       // into the points filed
        float distSqr = 0;
    };
    // Candidates in range a query weighs at most.
    static constexpr int kMaxCandidates = 32;

    // Files the points in cells of the given width (at least the widest range asked for).
    void Build(const std::vector<Vec2>& points, float cell);
    // The nearest points within range of points[self] (itself left out), nearest first, at most
    // maxOut of them; returns how many. range must not exceed the cell width.
    int Nearest(int self, float range, Neighbour* out, int maxOut) const;

    float cell() const { return cell_; }

private:
    int CellOf(Vec2 p, int* cx, int* cy) const;

    const std::vector<Vec2>* points_ = nullptr;
    float cell_ = 1;
    Vec2 origin_{};
    int columns_ = 0, rows_ = 0;
    std::vector<int32_t> start_;  // per cell, its first entry in order_; one more at the end
    std::vector<int32_t> order_;  // point indices, cell by cell
    std::vector<Vec2> sorted_;    // the points in that order, read one after another
    std::vector<int32_t> slot_;   // where each point stands in it
    std::vector<int32_t> cellOf_;  // each point's cell
    std::vector<int32_t> next_;    // while filing: each cell's next free entry
};

}  // namespace engine

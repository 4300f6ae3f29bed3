#include "engine/nav/NeighbourGrid.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// A stray point far off would otherwise make a grid of millions of empty cells.
constexpr double kMaxGridCells = 1 << 16;

}  // namespace

void NeighbourGrid::Build(const std::vector<Vec2>& points, float cell) {
    points_ = &points;
    cell_ = std::max(cell, 1e-3f);
    columns_ = rows_ = 0;
    start_.clear();
    order_.clear();
    cellOf_.clear();
    sorted_.clear();
    slot_.clear();
    if (points.empty()) return;
    Vec2 lo = points[0], hi = points[0];
    for (Vec2 p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    origin_ = lo;
    // Wider cells still hold every neighbour in range.
    while ((static_cast<double>(hi.x - lo.x) / cell_ + 1) * (static_cast<double>(hi.y - lo.y) / cell_ + 1) > kMaxGridCells)
        cell_ *= 2;
    columns_ = static_cast<int>((hi.x - lo.x) / cell_) + 1;
    rows_ = static_cast<int>((hi.y - lo.y) / cell_) + 1;
    start_.assign(static_cast<size_t>(columns_) * rows_ + 1, 0);
    cellOf_.resize(points.size());
    int cx = 0, cy = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        cellOf_[i] = CellOf(points[i], &cx, &cy);
        ++start_[static_cast<size_t>(cellOf_[i]) + 1];
    }
    for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
    order_.resize(points.size());
    sorted_.resize(points.size());
    slot_.resize(points.size());
    next_.assign(start_.begin(), start_.end() - 1);
    for (size_t i = 0; i < points.size(); ++i) {
        const int32_t k = next_[static_cast<size_t>(cellOf_[i])]++;
        order_[static_cast<size_t>(k)] = static_cast<int32_t>(i);
        sorted_[static_cast<size_t>(k)] = points[i];
        slot_[i] = k;
    }
}

int NeighbourGrid::CellOf(Vec2 p, int* cx, int* cy) const {
    *cx = std::clamp(static_cast<int>((p.x - origin_.x) / cell_), 0, columns_ - 1);
    *cy = std::clamp(static_cast<int>((p.y - origin_.y) / cell_), 0, rows_ - 1);
    return *cy * columns_ + *cx;
}

int NeighbourGrid::Nearest(int self, float range, Neighbour* out, int maxOut) const {
    if (!points_ || self < 0 || static_cast<size_t>(self) >= points_->size() || maxOut <= 0) return 0;
    const std::vector<Vec2>& pts = *points_;
    const Vec2 p = pts[static_cast<size_t>(self)];
    const float rangeSqr = range * range;
    int cx = 0, cy = 0;
    CellOf(p, &cx, &cy);
    const int32_t skip = slot_[static_cast<size_t>(self)];
    int n = 0, candidates = 0;
    // Its own cell first: in a crowd denser than the candidates allowed, the nearest are there.
    static constexpr int kOrder[9][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (const auto& d : kOrder) {
        const int x = cx + d[0], y = cy + d[1];
        if (x < 0 || y < 0 || x >= columns_ || y >= rows_) continue;
        const size_t c = static_cast<size_t>(y) * static_cast<size_t>(columns_) + static_cast<size_t>(x);
        for (int32_t k = start_[c]; k < start_[c + 1]; ++k) {
            const Vec2 q = sorted_[static_cast<size_t>(k)];
            const float dx = p.x - q.x, dy = p.y - q.y;
            const float d2 = dx * dx + dy * dy;
            if (d2 > rangeSqr || k == skip) continue;
            const int j = order_[static_cast<size_t>(k)];
            // Kept nearest first; a tie goes behind the ones already kept.
            int at = n;
            while (at > 0 && out[at - 1].distSqr > d2) --at;
            if (at < maxOut) {
                for (int m = std::min(n, maxOut - 1); m > at; --m) out[m] = out[m - 1];
                out[at] = {j, d2};
                n = std::min(n + 1, maxOut);
            }
            if (++candidates >= kMaxCandidates) return n;
        }
    }
    return n;
}

}  // namespace engine

#include "engine/render/SpriteShape.h"
#include "engine/io/Json.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/Reflection.h"

namespace engine {
namespace {

struct Reader {
    const std::string& path;
    size_t layer = 0;
    const char* key = nullptr;  // a top-level key instead of a layer

    [[noreturn]] void Fail(const std::string& what) const {
        if (key) throw ShapeError(path + ": \"" + key + "\": " + what);
        throw ShapeError(path + ": layer " + std::to_string(layer) + ": " + what);
    }

    Vec2 Point(const json& v, const char* key) const {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            Fail(std::string("\"") + key + "\" must be [x, y]");
        return {v[0].get<float>(), v[1].get<float>()};
    }
    Vec2 PointKey(const json& l, const char* key, Vec2 def) const {
        return l.contains(key) ? Point(l[key], key) : def;
    }
    float Number(const json& l, const char* key, float def, bool required = false) const {
        if (!l.contains(key)) {
            if (required) Fail(std::string("needs \"") + key + "\"");
            return def;
        }
        if (!l[key].is_number()) Fail(std::string("\"") + key + "\" must be a number");
        return l[key].get<float>();
    }
    Color Colour(const json& l, const char* key = "color") const {
        if (!l.contains(key)) Fail(std::string("needs a \"") + key + "\"");
        struct NoContext : LoadContext {
            void Defer(Fixup) override {}
            GameObject* ResolvePath(const std::string&) override { return nullptr; }
            std::string ResolveTemplate(const std::string& n) override { return n; }
            std::string ResolveAsset(const std::string& n) override { return n; }
        } ctx;
        Color c;
        try {
            Codec<Color>::Read(l[key], c, ctx);
        } catch (const ReflectError& e) {
            Fail(std::string("\"") + key + "\": " + e.what());
        }
        return c;
    }
    Color ColourKey(const json& l, const char* key, Color def) const { return l.contains(key) ? Colour(l, key) : def; }
};

// Compares the turn at each corner, wrapping round the end, and fails at the first that goes
// against the others. Either winding passes.
bool IsConvex(const std::vector<Vec2>& p) {
    int sign = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const float c = Cross(p[i], p[(i + 1) % p.size()], p[(i + 2) % p.size()]);
        // Corners that are almost straight have no usable sign, so extra points along an edge are
        // allowed. If no corner turns, sign stays 0 and the outline is refused.
        if (std::fabs(c) < 1e-7f) continue;
        const int s = c > 0 ? 1 : -1;
        if (sign == 0) sign = s;
        else if (s != sign) return false;
    }
    return sign != 0;
}

ShapePrimitive Polygon(std::vector<Vec2> points, Color c) {
    ShapePrimitive p;
    p.kind = ShapePrimitive::Kind::Polygon;
    p.points = std::move(points);
    p.color = c;
    return p;
}

// Checks one layer and appends its primitives: one for most types, several for an arc. Colour and
// centre are read before the type is looked at, so a missing colour is reported ahead of an
// unknown type, and a malformed "center" fails even a line.
void AddLayer(const Reader& r, const json& l, std::vector<ShapePrimitive>& out) {
    if (!l.is_object()) r.Fail("must be a JSON object");
    if (!l.contains("type") || !l["type"].is_string()) r.Fail("needs a \"type\" string");
    const std::string type = l["type"].get<std::string>();
    const Color color = r.Colour(l);
    const Vec2 centre = r.PointKey(l, "center", {});
    if (type == "circle") {
        ShapePrimitive p;
        p.kind = ShapePrimitive::Kind::Circle;
        p.points = {centre};
        p.radius = r.Number(l, "radius", 0, true);
        if (p.radius <= 0) r.Fail("\"radius\" must be positive");
        p.color = color;
        out.push_back(std::move(p));
    } else if (type == "ellipse") {
        if (!l.contains("radii")) r.Fail("needs \"radii\"");
        const Vec2 radii = r.Point(l["radii"], "radii");
        if (radii.x <= 0 || radii.y <= 0) r.Fail("\"radii\" must be positive");
        std::vector<Vec2> pts;
        // The ellipse becomes a polygon with its corners on the curve, one every 360/28 degrees,
        // about 12.9. Corner 0 lies at (rx, 0) from the centre and corner 7 at (0, ry).
        constexpr int kSegments = 28;
        for (int i = 0; i < kSegments; ++i) {
            const float a = 2 * kPi * static_cast<float>(i) / kSegments;
            pts.push_back(centre + Vec2{std::cos(a) * radii.x, std::sin(a) * radii.y});
        }
        out.push_back(Polygon(std::move(pts), color));
    } else if (type == "rect") {
        if (!l.contains("size")) r.Fail("needs \"size\"");
        const Vec2 size = r.Point(l["size"], "size");
        if (size.x <= 0 || size.y <= 0) r.Fail("\"size\" must be positive");
        const float rot = r.Number(l, "rotation", 0);
        const Vec2 h = size * 0.5f;
        std::vector<Vec2> pts = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
        // Rotating the offsets before adding the centre turns the rectangle about its own middle
        // rather than about the shape's origin.
        for (Vec2& p : pts) p = centre + Rotate(p, rot);
        out.push_back(Polygon(std::move(pts), color));
    } else if (type == "polygon") {
        if (!l.contains("points") || !l["points"].is_array()) r.Fail("needs a \"points\" array");
        std::vector<Vec2> pts;
        for (const json& p : l["points"]) pts.push_back(r.Point(p, "points"));
        if (pts.size() < 3) r.Fail("a polygon needs 3 points or more");
        // Checked once at parse time, because drawing passes the corners straight to FillPolygon.
        if (!IsConvex(pts)) r.Fail("the polygon is not convex (split it into convex layers)");
        out.push_back(Polygon(std::move(pts), color));
    } else if (type == "line") {
        ShapePrimitive p;
        p.kind = ShapePrimitive::Kind::Line;
        if (!l.contains("from") || !l.contains("to")) r.Fail("a line needs \"from\" and \"to\"");
        p.points = {r.Point(l["from"], "from"), r.Point(l["to"], "to")};
        p.width = r.Number(l, "width", 0, true);
        if (p.width <= 0) r.Fail("\"width\" must be positive");
        p.color = color;
        out.push_back(std::move(p));
    } else if (type == "arc") {
        const float radius = r.Number(l, "radius", 0, true);
        const float width = r.Number(l, "width", 0, true);
        if (radius <= 0 || width <= 0) r.Fail("\"radius\" and \"width\" must be positive");
        // Here "from" and "to" are angles in degrees, not points as in a line; leaving both out
        // gives a full ring.
        const float from = r.Number(l, "from", 0), to = r.Number(l, "to", 360);
        if (to <= from) r.Fail("\"to\" must be greater than \"from\"");
        // One convex quad per step of at most 10 degrees.
        const int steps = std::max(1, static_cast<int>(std::ceil((to - from) / 10.0f)));
        // A band wider than twice its radius would put the inner edge beyond the centre. Radius
        // 0.1 with width 0.4 gives inner 0 instead of -0.1 and outer 0.3, so the quads narrow to
        // wedges.
        const float inner = std::max(0.0f, radius - width * 0.5f), outer = radius + width * 0.5f;
        for (int i = 0; i < steps; ++i) {
            const float a0 = (from + (to - from) * static_cast<float>(i) / steps) * kDeg2Rad;
            // Uses the same formula as a0 with i + 1, so the end of one quad equals the start of
            // the next and they share an edge.
            const float a1 = (from + (to - from) * static_cast<float>(i + 1) / steps) * kDeg2Rad;
            const Vec2 d0{std::cos(a0), std::sin(a0)}, d1{std::cos(a1), std::sin(a1)};
            out.push_back(Polygon({centre + d0 * inner, centre + d0 * outer, centre + d1 * outer, centre + d1 * inner},
                                  color));
        }
    } else {
        r.Fail("unknown layer type \"" + type + "\" (circle, ellipse, rect, polygon, line, arc)");
    }
}

// Grows a box around every stored point, padded by a circle's radius or half a line's width. A
// line from (0,0) to (1,0) of width 0.2 gives x -0.1, y -0.1, width 1.2, height 0.2.
Rect BoundsOf(const std::vector<ShapePrimitive>& prims) {
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    auto grow = [&](Vec2 p, float pad) {
        x0 = std::min(x0, p.x - pad);
        y0 = std::min(y0, p.y - pad);
        x1 = std::max(x1, p.x + pad);
        y1 = std::max(y1, p.y + pad);
    };
    for (const ShapePrimitive& p : prims) {
        const float pad = p.kind == ShapePrimitive::Kind::Circle ? p.radius
                          : p.kind == ShapePrimitive::Kind::Line ? p.width * 0.5f
                                                                 : 0.0f;
        for (Vec2 q : p.points) grow(q, pad);
    }
    // With no points the limits are still at their infinities; an empty Rect is returned instead
    // of infinite sizes.
    if (x0 > x1) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// The layer grown by w on every side, in c. A polygon's corners move out along both edges'
// normals; a sharp corner moves at most 2w, so a thin spike gets a thinner rim.
ShapePrimitive Grown(const ShapePrimitive& p, float w, Color c) {
    ShapePrimitive g = p;
    g.color = c;
    switch (p.kind) {
        case ShapePrimitive::Kind::Circle:
            g.radius += w;
            break;
        case ShapePrimitive::Kind::Line: {
            g.width += 2 * w;
            const Vec2 d = p.points[1] - p.points[0];
            const float len = d.Length();
            if (len > 1e-6f) {
                g.points[0] = p.points[0] - d * (w / len);
                g.points[1] = p.points[1] + d * (w / len);
            }
            break;
        }
        case ShapePrimitive::Kind::Polygon: {
            const size_t n = p.points.size();
            // Outward is to the right of an edge when the corners run counter-clockwise.
            float area = 0;
            for (size_t i = 0; i < n; ++i) area += Cross({}, p.points[i], p.points[(i + 1) % n]);
            const float side = area > 0 ? 1.0f : -1.0f;
            auto normal = [&](size_t i) {
                const Vec2 d = p.points[(i + 1) % n] - p.points[i];
                const float len = std::max(d.Length(), 1e-6f);
                return Vec2{d.y, -d.x} * (side / len);
            };
            for (size_t i = 0; i < n; ++i) {
                const Vec2 a = normal((i + n - 1) % n), b = normal(i);
                Vec2 m = a + b;
                const float ml = m.Length();
                if (ml < 1e-6f) continue;
                m = m * (1 / ml);
                const float cosHalf = std::max(Vec2::Dot(m, b), 0.5f);
                g.points[i] = p.points[i] + m * (w / cosHalf);
            }
            break;
        }
    }
    return g;
}

void AddOutline(SpriteShape& shape) {
    std::vector<ShapePrimitive> rim;
    for (const ShapePrimitive& p : shape.primitives)
        if (p.color.a >= 1) rim.push_back(Grown(p, shape.outline->width, shape.outline->color));
    shape.outlinePrimitives = rim.size();
    shape.primitives.insert(shape.primitives.begin(), rim.begin(), rim.end());
}

std::map<std::string, std::shared_ptr<const SpriteShape>>& ShapeCache() {
    static std::map<std::string, std::shared_ptr<const SpriteShape>> cache;
    return cache;
}

// "glow", "shadow" and "surface": messages name the key instead of a layer.
void ReadExtras(const json& j, const std::string& path, SpriteShape& shape) {
    if (j.contains("glow")) {
        const Reader r{path, 0, "glow"};
        const json& g = j["glow"];
        if (!g.is_array()) r.Fail("must be an array of halos");
        for (const json& h : g) {
            if (!h.is_object()) r.Fail("each halo is a JSON object");
            ShapeGlow glow;
            glow.center = r.PointKey(h, "center", {});
            glow.radius = r.Number(h, "radius", 0, true);
            if (glow.radius <= 0) r.Fail("\"radius\" must be positive");
            glow.color = r.Colour(h);
            if (h.contains("wake")) {
                if (!h["wake"].is_boolean()) r.Fail("\"wake\" must be true or false");
                glow.wake = h["wake"].get<bool>();
            }
            shape.glows.push_back(glow);
        }
    }
    if (j.contains("shadow")) {
        const Reader r{path, 0, "shadow"};
        const json& h = j["shadow"];
        if (!h.is_object()) r.Fail("must be a JSON object");
        ShapeShadow sh;
        sh.radii = r.PointKey(h, "radii", sh.radii);
        sh.offset = r.PointKey(h, "offset", sh.offset);
        sh.alpha = r.Number(h, "alpha", sh.alpha);
        if (sh.radii.x <= 0 || sh.radii.y <= 0) r.Fail("\"radii\" must be positive");
        shape.shadow = sh;
    }
    if (j.contains("outline")) {
        const Reader r{path, 0, "outline"};
        const json& h = j["outline"];
        if (!h.is_object()) r.Fail("must be a JSON object");
        ShapeOutline o;
        o.width = r.Number(h, "width", o.width);
        o.color = r.ColourKey(h, "color", o.color);
        if (o.width <= 0 || o.width > 0.25f) r.Fail("\"width\" must be in (0, 0.25]");
        shape.outline = o;
    }
    if (j.contains("surface")) {
        const Reader r{path, 0, "surface"};
        const json& h = j["surface"];
        if (!h.is_object()) r.Fail("must be a JSON object");
        ShapeSurface su;
        if (!h.contains("cell") || !h["cell"].is_string()) r.Fail("needs a \"cell\" shape name");
        const std::string cell = h["cell"].get<std::string>();
        if (cell.empty() || cell.find("..") != std::string::npos || cell.find('/') != std::string::npos ||
            cell.find('\\') != std::string::npos)
            r.Fail("\"cell\" is the name of a shape in the same folder");
        if (cell == shape.name) r.Fail("a surface cannot be its own cell");
        try {
            su.cell = LoadSpriteShape((std::filesystem::path(path).parent_path() / (cell + ".json")).string());
        } catch (const ShapeError& e) {
            r.Fail(std::string("cell '") + cell + "': " + e.what());
        }
        if (su.cell->surface) r.Fail("the cell '" + cell + "' is a surface itself");
        su.cellSize = r.Number(h, "cellSize", su.cellSize);
        su.noise = r.Number(h, "noise", su.noise);
        su.border = r.Number(h, "border", su.border);
        su.borderColor = r.ColourKey(h, "borderColor", su.borderColor);
        su.front = r.Number(h, "front", su.front);
        su.frontColor = r.ColourKey(h, "frontColor", su.frontColor);
        su.rim = r.Number(h, "rim", su.rim);
        su.rimColor = r.ColourKey(h, "rimColor", su.rimColor);
        su.shadow = r.Number(h, "shadow", su.shadow);
        su.pixelsPerUnit = r.Number(h, "pixelsPerUnit", su.pixelsPerUnit);
        if (su.cellSize < 0.05f) r.Fail("\"cellSize\" must be 0.05 or more");
        if (su.pixelsPerUnit < 4 || su.pixelsPerUnit > 128) r.Fail("\"pixelsPerUnit\" must be in [4, 128]");
        if (su.noise < 0 || su.noise > 1 || su.border < 0 || su.front < 0 || su.rim < 0 || su.shadow < 0)
            r.Fail("sizes cannot be negative and \"noise\" is in [0, 1]");
        shape.surface = su;
    }
}

}  // namespace

std::shared_ptr<const SpriteShape> ParseSpriteShape(const std::string& text, const std::string& path) {
    json j;
    try {
        j = ParseJson(text, path);
    } catch (const JsonError& e) {
        throw ShapeError(e.what());
    }
    if (!j.is_object() || !j.contains("layers") || !j["layers"].is_array())
        throw ShapeError(path + ": a shape file is {\"layers\": [...]}");
    auto shape = std::make_shared<SpriteShape>();
    shape->name = std::filesystem::path(path).stem().string();
    Reader r{path};
    for (const json& l : j["layers"]) {
        AddLayer(r, l, shape->primitives);
        ++r.layer;
    }
    if (shape->primitives.empty()) throw ShapeError(path + ": a shape needs at least one layer");
    shape->bounds = BoundsOf(shape->primitives);
    ReadExtras(j, path, *shape);
    if (shape->outline) AddOutline(*shape);
    return shape;
}

std::shared_ptr<const SpriteShape> LoadSpriteShape(const std::string& path) {
    auto& cache = ShapeCache();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ShapeError(path + ": cannot open file");
    std::ostringstream ss;
    ss << in.rdbuf();
    auto shape = ParseSpriteShape(ss.str(), path);
    cache.emplace(path, shape);
    return shape;
}

void ClearSpriteShapeCache() { ShapeCache().clear(); }

namespace {
// Asset names stay inside the asset folders.
void CheckName(const std::string& n) {
    // Forward slashes within a name are allowed, so "enemies/bat" passes, while "../bat" and
    // "/bat" are refused.
    if (n.find("..") != std::string::npos || n.find('\\') != std::string::npos || (!n.empty() && n[0] == '/'))
        throw ReflectError("'" + n + "' is not a plain asset name");
}
}  // namespace

// Null and the empty string both clear the field. Otherwise out is touched only once the shape has
// loaded, so a failed read leaves the earlier value whole.
void Codec<ShapeRef>::Read(const json& v, ShapeRef& out, LoadContext& ctx) {
    if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) {
        out = {};
        return;
    }
    if (!v.is_string()) throw ReflectError("expected a shape name, got " + JsonTypeName(v));
    const std::string n = v.get<std::string>();
    CheckName(n);
    const std::string full = ctx.ResolveAsset("sprites/" + n + ".json");
    try {
        out.shape = LoadSpriteShape(full);
    } catch (const ShapeError& e) {
        throw ReflectError(std::string("shape '") + n + "': " + e.what());
    }
    out.name = n;
}

// The name keeps its extension, unlike a shape name, and the image itself is not opened here.
void Codec<ImageRef>::Read(const json& v, ImageRef& out, LoadContext& ctx) {
    if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) {
        out = {};
        return;
    }
    if (!v.is_string()) throw ReflectError("expected an image file name, got " + JsonTypeName(v));
    const std::string n = v.get<std::string>();
    CheckName(n);
    out.path = ctx.ResolveAsset("sprites/" + n);
    out.name = n;
}

void DrawSpriteShape(Renderer& r, const SpriteShape& shape, const SpritePlacement& at, Color tint, bool flat) {
    // A circle stays a circle only under uniform scale; otherwise it becomes a polygon.
    const float lx = at.axisX.Length(), ly = at.axisY.Length();
    // Lengths may differ by 1 percent: 100 and 99.5 pixels still count as uniform, 100 and 90 do
    // not. The dot product also requires the axes to be nearly perpendicular, which rules out
    // skew.
    const bool uniform = std::fabs(lx - ly) <= 0.01f * std::max(lx, ly) &&
                         std::fabs(Vec2::Dot(at.axisX, at.axisY)) <= 0.01f * lx * ly;
    const float scale = (lx + ly) * 0.5f;
    std::vector<Vec2> pts;
    for (const ShapePrimitive& p : shape.primitives) {
        // A silhouette keeps each layer's own transparency: layer alpha 0.5 under tint alpha 0.8
        // gives 0.4.
        const Color c = flat ? Color{tint.r, tint.g, tint.b, p.color.a * tint.a} : MultiplyColor(p.color, tint);
        if (c.a <= 0) continue;
        switch (p.kind) {
            case ShapePrimitive::Kind::Circle:
                if (uniform) {
                    r.FillCircle(at.Map(p.points[0]), p.radius * scale, c);
                } else {
                    pts.clear();
                    constexpr int kSegments = 24;
                    for (int i = 0; i < kSegments; ++i) {
                        const float a = 2 * kPi * static_cast<float>(i) / kSegments;
                        // The radius is applied in shape units before mapping, so unequal axes
                        // stretch the circle into an ellipse.
                        pts.push_back(at.Map(p.points[0] + Vec2{std::cos(a), std::sin(a)} * p.radius));
                    }
                    r.FillPolygon(pts, c);
                }
                break;
            case ShapePrimitive::Kind::Polygon:
                pts.clear();
                for (Vec2 q : p.points) pts.push_back(at.Map(q));
                r.FillPolygon(pts, c);
                break;
            case ShapePrimitive::Kind::Line:
                r.DrawLine(at.Map(p.points[0]), at.Map(p.points[1]), p.width * scale, c);
                break;
        }
    }
}

}  // namespace engine

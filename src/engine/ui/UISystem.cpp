#include "engine/ui/UISystem.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/Time.h"
#include "engine/World.h"
#include "engine/render/SpriteShape.h"
#include "engine/platform/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/Skin.h"
#include "engine/ui/SlideIn.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace engine::ui {
namespace {

constexpr Color kButtonFace{0.85f, 0.85f, 0.85f, 1};

// Where a skinned button's icon sits on its face: alone in the middle, or before the label of
// a wide button.
Rect IconBox(const Rect& face) {
    const float side = std::min(face.w, face.h) * 0.62f;
    const float cx = face.w > 2 * face.h ? face.x + face.h * 0.6f : face.x + face.w * 0.5f;
    return {cx - side * 0.5f, face.y + (face.h - side) * 0.5f, side, side};
}

// canvas point = offset + scale * point in the unscaled layout
struct Affine {
    Vec2 offset{};
    Vec2 scale{1, 1};
    Vec2 Apply(Vec2 q) const { return {offset.x + scale.x * q.x, offset.y + scale.y * q.y}; }
};

template <class T>
T* Enabled(const GameObject& o) {
    T* c = o.GetComponent<T>();
    return c && c->enabled ? c : nullptr;
}

// The control on an object that takes pointers, with the component that owns its claims.
std::pair<PointerTarget*, Component*> TargetOf(const GameObject& o) {
    for (const auto& c : o.components())
        if (c->enabled)
            if (auto* t = dynamic_cast<PointerTarget*>(c.get())) return {t, c.get()};
    return {nullptr, nullptr};
}

bool Blocks(const GameObject& o) {
    const Image* img = Enabled<Image>(o);
    return img && img->BlocksPointer();
}

// Whether a touch at the centre of node i would land on it rather than on a control or a
// visible image above it.
bool WithinReach(const std::vector<UISystem::Node>& nodes, size_t i) {
    const UISystem::Node& n = nodes[i];
    const Vec2 c{n.screen.x + n.screen.w * 0.5f, n.screen.y + n.screen.h * 0.5f};
    for (size_t j = nodes.size(); j-- > i + 1;) {
        const UISystem::Node& above = nodes[j];
        if (!above.screen.Contains(c) || !above.object->activeInHierarchy()) continue;
        if (TargetOf(*above.object).first || Blocks(*above.object)) return false;
    }
    return true;
}

// Play is on while a joystick is within reach; menus and panels are what is shown without one
// (the death screen covers the joystick it leaves on screen).
bool InPlay(const std::vector<UISystem::Node>& nodes) {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (const Joystick* j = Enabled<Joystick>(*nodes[i].object);
            j && nodes[i].object->activeInHierarchy() && WithinReach(nodes, i))
            return true;
    return false;
}

// The shown buttons and sliders, in draw order, each marked covered unless a touch at its
// centre would reach it: what a panel covers is out of reach, as it is for the finger.
std::vector<MenuNavigator::Candidate> Controls(const std::vector<UISystem::Node>& nodes) {
    std::vector<MenuNavigator::Candidate> out;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const UISystem::Node& n = nodes[i];
        if (!n.object->activeInHierarchy()) continue;
        Component* control = nullptr;
        if (Button* b = Enabled<Button>(*n.object); b && b->interactable) control = b;
        else if (Slider* sl = Enabled<Slider>(*n.object); sl && sl->interactable) control = sl;
        // A control without area only holds a key binding: nothing to show a focus on.
        if (!control || n.screen.w < 1 || n.screen.h < 1) continue;
        out.push_back({control, n.screen, !WithinReach(nodes, i)});
    }
    return out;
}

void Visit(GameObject* o, Canvas* canvas, const UIRect& r, const Affine& a, float k, float screenH,
           std::vector<UISystem::Node>& out);

// A child element: its rectangle inside the parent's, then its own scale about its pivot.
void Collect(GameObject* o, Canvas* canvas, const UIRect& parentRect, const Affine& parentA, float k, float screenH,
             std::vector<UISystem::Node>& out) {
    UIRect r = parentRect;
    Vec2 pivot = r.center();
    if (const RectTransform* rt = o->GetComponent<RectTransform>()) {
        r = rt->ResolveIn(parentRect);
        pivot = {r.x + r.width * rt->pivot.x, r.y + r.height * rt->pivot.y};
    }
    // The object's scale acts about its pivot and carries down to its children.
    const Vec2 s = o->transform().localScale();
    Affine a;
    a.scale = {parentA.scale.x * s.x, parentA.scale.y * s.y};
    const Vec2 at = parentA.Apply(pivot);
    a.offset = {at.x - a.scale.x * pivot.x, at.y - a.scale.y * pivot.y};
    Visit(o, canvas, r, a, k, screenH, out);
}

// An element whose rectangle and placement are known: it, then its shown children.
void Visit(GameObject* o, Canvas* canvas, const UIRect& r, const Affine& a, float k, float screenH,
           std::vector<UISystem::Node>& out) {
    const Vec2 p0 = a.Apply(r.min()), p1 = a.Apply({r.xMax(), r.yMax()});
    const float x0 = std::min(p0.x, p1.x), x1 = std::max(p0.x, p1.x);
    const float y0 = std::min(p0.y, p1.y), y1 = std::max(p0.y, p1.y);
    UISystem::Node n;
    n.object = o;
    n.canvas = canvas;
    n.screen = {x0 * k, screenH - y1 * k, (x1 - x0) * k, (y1 - y0) * k};
    n.pixelsPerUnit = k * std::abs(a.scale.y);
    out.push_back(n);
    for (GameObject* child : o->children())
        if (child->activeSelf()) Collect(child, canvas, r, a, k, screenH, out);
}

}  // namespace

std::vector<UISystem::Node> UISystem::Layout(World& world, Vec2 outputSize) {
    std::vector<Canvas*> roots;
    for (Canvas* c : world.FindAll<Canvas>()) {
        c->SetScreenSize(outputSize);
        if (c->IsRoot()) roots.push_back(c);
    }
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    std::vector<Node> nodes;
    for (Canvas* c : roots) {
        const Vec2 size = c->size();
        Visit(&c->gameObject(), c, {0, 0, size.x, size.y}, Affine{}, c->scaleFactor(), c->screenSize().y, nodes);
    }
    return nodes;
}

namespace {
// The joystick Layout would list for the shown element of its object: the first on an object
// active in the hierarchy below an active root canvas. False when there are several such
// objects (their order is the layout's) or none.
bool SoleShownJoystick(World& world, Joystick** out) {
    *out = nullptr;
    for (Joystick* j : world.FindAll<Joystick>()) {
        const GameObject& o = j->gameObject();
        if (Enabled<Joystick>(o) != j) continue;
        const Canvas* root = CanvasOf(o);
        if (!root || !root->isActiveAndEnabled() || root->pendingDestroy()) continue;
        if (*out) return false;
        *out = j;
    }
    return true;
}
}  // namespace

void UISystem::ProcessInput(World& world, Renderer& renderer) {
    // Pointers, key bindings and menu moves need the layout; a frame with none of them only
    // moves the joystick by keys and stick, which needs no hit test.
    // While keys or a pad are in use every frame is laid out, so the focus follows a panel that
    // comes up by itself (the death screen) at once.
    std::optional<MenuNavigator::Request> early;
    if (Input::Pointers().empty() && !Input::AnyDown() && Input::LastDevice() == InputDevice::Touch) {
        early = navigator_.ReadInput();  // once a frame: it keeps the stick's edges
        Joystick* sole = nullptr;
        // Keys held since before the last touch may steer a joystick that a panel covers, which
        // only the layout can tell.
        if (!early->any() && SoleShownJoystick(world, &sole) && !(sole && sole->DesktopSteering())) {
            const Vec2 output = renderer.OutputSize();
            for (Canvas* c : world.FindAll<Canvas>()) c->SetScreenSize(output);
            if (sole) sole->UpdateDesktop(Time::unscaledDeltaTime);
            navigator_.SetKeysInUse(false);
            return;
        }
    }
    const std::vector<Node> nodes = Layout(world, renderer.OutputSize());
    auto placement = [](const Node& n) { return Placement{n.screen, n.pixelsPerUnit}; };

    // Copied: a click may start a scene change or add objects, but never touches the pointers.
    const std::vector<Pointer> pointers = Input::Pointers();
    for (const Pointer& p : pointers) {
        const void* owner = Input::ClaimOf(p.id);
        if (!owner) {
            if (!p.pressed) continue;
            for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
                if (!it->screen.Contains(p.position) || !it->object->activeInHierarchy()) continue;
                auto [target, component] = TargetOf(*it->object);
                if (target) {
                    Input::Claim(p.id, component);
                    if (target->AcceptsPointer()) {
                        target->OnPointerDown(p, placement(*it));
                        if (p.released) target->OnPointerUp(p, placement(*it));
                    }
                    break;
                }
                if (Blocks(*it->object)) {
                    Input::Claim(p.id, it->object);
                    break;
                }
            }
            continue;
        }
        for (const Node& n : nodes) {
            auto [target, component] = TargetOf(*n.object);
            if (component != owner) continue;
            if (component->isActiveAndEnabled()) {
                if (p.released) target->OnPointerUp(p, placement(n));
                else target->OnPointerMove(p, placement(n));
            }
            break;
        }
    }

    // Keys and gamepad buttons click every shown button bound to them that a touch could reach:
    // the play controls the death screen covers keep their keys to themselves. A button without
    // area only holds its binding and always takes it.
    std::vector<Button*> keyed;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (Button* b = Enabled<Button>(*nodes[i].object); b && b->interactable) {
            const bool byKey = !b->key.empty() && Input::GetKeyDown(b->key);
            const bool byPad = b->gamepadButton && Input::GetGamepadButtonDown(*b->gamepadButton);
            const bool bindingOnly = nodes[i].screen.w < 1 || nodes[i].screen.h < 1;
            if ((byKey || byPad) && (bindingOnly || WithinReach(nodes, i))) keyed.push_back(b);
        }

    // Menu focus; a press that a shown button is bound to is that button's, not the focus's.
    MenuNavigator::Request nav = early ? *early : navigator_.ReadInput();  // every frame: the stick's edges
    if (!keyed.empty()) nav.activate = false;
    const bool inPlay = InPlay(nodes);
    const std::vector<MenuNavigator::Candidate> controls = Controls(nodes);
    navigator_.Follow(controls, inPlay);
    bool clicked = false;
    if (nav.any() && !inPlay) clicked = navigator_.Apply(nav, controls);

    for (Button* b : keyed) clicked = b->Click() || clicked;  // Click() skips a button an earlier click has hidden
    if (clicked) {
        // A panel opened or closed by this frame's clicks takes the focus at once.
        const std::vector<Node> after = Layout(world, renderer.OutputSize());
        navigator_.Follow(Controls(after), InPlay(after));
    }
    navigator_.SetKeysInUse(Input::LastDevice() != InputDevice::Touch);

    // Keys and the pad's stick steer a joystick a touch could reach; under a panel (the death
    // screen) they are the panel's focus moves only.
    for (size_t i = 0; i < nodes.size(); ++i)
        if (Joystick* j = Enabled<Joystick>(*nodes[i].object); j && j->isActiveAndEnabled()) {
            if (WithinReach(nodes, i)) j->UpdateDesktop(Time::unscaledDeltaTime);
            else j->CoveredFromDesktop();
        }
}

void UISystem::Draw(World& world, Renderer& renderer) {
    std::vector<Node> nodes = Layout(world, renderer.OutputSize());
    // The focus shows while keys or a pad are in use, on a control a touch could reach.
    const Component* shown = nullptr;
    Rect shownAt;
    if (const Component* focused = navigator_.focused();
        focused && Input::LastDevice() != InputDevice::Touch && !InPlay(nodes))
        for (const MenuNavigator::Candidate& c : Controls(nodes))
            if (c.control == focused && !c.covered) {
                shown = focused;
                shownAt = c.screen;
            }
    // What an element is drawn off its place by, carried down to its children: a slide, and the
    // sink of the button face a label sits on.
    std::unordered_map<const GameObject*, Vec2> shift;
    bool ringDrawn = false;
    for (Node& n : nodes) {
        Vec2 d{};
        if (const GameObject* parent = n.object->parent())
            if (auto it = shift.find(parent); it != shift.end()) d = it->second;
        if (const SlideIn* slide = Enabled<SlideIn>(*n.object)) {
            const Vec2 o = slide->offset();
            const float k = n.canvas->scaleFactor();
            d = {d.x + o.x * k, d.y - o.y * k};
        }
        n.screen.x += d.x;
        n.screen.y += d.y;
        const Button* button = Enabled<Button>(*n.object);
        const Image* image = Enabled<Image>(*n.object);
        if (button && image && image->style == ImageStyle::Button) {
            const Rect face = FaceContent(n.screen, LookOf(*button, button == shown), n.pixelsPerUnit);
            d.y += face.y + face.h * 0.5f - (n.screen.y + n.screen.h * 0.5f);
            ringDrawn = ringDrawn || button == shown;
        }
        shift[n.object] = d;
        DrawNode(n, world, renderer, shown);
    }
    if (shown && !ringDrawn) navigator_.DrawHighlight(renderer, shownAt);
}

void UISystem::DrawNode(const Node& n, World& world, Renderer& r, const Component* focus) const {
    const GameObject& o = *n.object;
    const Rect& s = n.screen;
    const Vec2 centre{s.x + s.w * 0.5f, s.y + s.h * 0.5f};

    const Button* button = Enabled<Button>(o);
    const Color tint = button ? button->tint() : Color::White();
    const Image* image = Enabled<Image>(o);
    if (image) {
        const Color c = Multiply(image->color, tint);
        if (image->style != ImageStyle::Plain && image->color.a > 0) {
            if (image->style == ImageStyle::Panel) {
                DrawPanel(r, s, image->color, n.pixelsPerUnit);
            } else {
                const ButtonLook look = button ? LookOf(*button, button == focus) : ButtonLook::Normal;
                DrawButtonFace(r, s, image->color, look, n.pixelsPerUnit);
                if (image->shape.shape) {
                    const Color iconTint{1, 1, 1, look == ButtonLook::Disabled ? 0.5f : 1.0f};
                    DrawShapeBaked(r, *image->shape.shape, image->shape.name, IconBox(FaceContent(s, look, n.pixelsPerUnit)),
                                   iconTint, n.pixelsPerUnit);
                }
            }
        } else if (c.a > 0) {
            if (image->shape.shape) {
                DrawSpriteShape(r, *image->shape.shape, {centre, {s.w, 0}, {0, -s.h}}, c);
            } else if (image->sprite.empty()) {
                r.FillRect(s, c);
            } else {
                const bool absolute = image->sprite.front() == '/' || world.assetRoot().empty();
                r.DrawImage(absolute ? image->sprite : world.assetRoot() + "/" + image->sprite, s, 0, c);
            }
        }
    } else if (button) {
        r.FillRect(s, Multiply(kButtonFace, tint));
    }

    if (const Slider* sl = Enabled<Slider>(o)) {
        const float fade = sl->interactable ? 1.0f : 0.5f;
        auto faded = [fade](Color c) { return Color{c.r, c.g, c.b, c.a * fade}; };
        const float trackH = s.h * 0.35f, t = sl->normalizedValue();
        const Rect track{s.x, centre.y - trackH * 0.5f, s.w, trackH};
        DrawTrack(r, track, faded(sl->backgroundColor), n.pixelsPerUnit);
        const float end = s.x + s.w * t, cap = trackH * 0.5f;
        if (end > s.x + cap) r.FillRect({s.x + cap, track.y, end - s.x - cap, trackH}, faded(sl->fillColor));
        r.FillCircle({s.x + cap, centre.y}, cap, faded(sl->fillColor));
        r.FillCircle({end, centre.y}, s.h * 0.5f, faded({0.04f, 0.05f, 0.07f, 0.85f}));
        r.FillCircle({end, centre.y}, s.h * 0.5f - std::max(2.0f, s.h * 0.08f), faded(sl->handleColor));
    }

    if (const Joystick* j = Enabled<Joystick>(o); j && j->shown()) {
        const float radius = std::min(s.w, s.h) * 0.5f;
        const UIRect local = RectOf(o);
        const float sx = local.width > 0 ? s.w / local.width : 0, sy = local.height > 0 ? s.h / local.height : 0;
        const Vec2 c{centre.x + j->centreOffset().x * sx, centre.y - j->centreOffset().y * sy};
        if (!image) r.FillCircle(c, radius, j->backgroundColor);
        if (!j->handleRect) {
            const Vec2 off = j->handleOffset();
            r.FillCircle({c.x + off.x * sx, c.y - off.y * sy}, radius * 0.45f, j->handleColor);
        }
    }

    if (const Text* t = Enabled<Text>(o); t && !t->text.empty() && t->color.a > 0) {
        const float px = t->fontSize * n.pixelsPerUnit;
        std::vector<std::string> lines;
        for (size_t start = 0;;) {
            const size_t nl = t->text.find('\n', start);
            lines.push_back(t->text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
        const float lineH = r.MeasureText("Ag", px).y;
        const float total = lineH * static_cast<float>(lines.size());
        const int a = static_cast<int>(t->alignment);
        const int row = a / 3, col = a % 3;
        const float top = row == 0 ? s.y : row == 1 ? s.y + (s.h - total) * 0.5f : s.y + s.h - total;
        const float x = col == 0 ? s.x : col == 1 ? centre.x : s.x + s.w;
        const TextAlign align = col == 0 ? TextAlign::Left : col == 1 ? TextAlign::Center : TextAlign::Right;
        const float lift = t->title ? std::max(1.0f, std::round(px * skin::kTitleShadow)) : 0;
        const Color shade{skin::kTitleShadowColor.r, skin::kTitleShadowColor.g, skin::kTitleShadowColor.b,
                          skin::kTitleShadowColor.a * t->color.a};
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].empty()) continue;
            const float y = top + lineH * static_cast<float>(i);
            if (t->title) r.DrawText(lines[i], {x + lift * 0.5f, y + lift}, px, shade, align);
            r.DrawText(lines[i], {x, y}, px, t->color, align);
        }
    }
}

}  // namespace engine::ui

#pragma once
// Small worlds built in code for the physics tests: objects are made inactive, given their
// components and fields, then woken together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CircleCollider.h"
#include "engine/physics/EdgeCollider.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PolygonCollider.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Log.h"

namespace physics_test {

using engine::Vec2;

// Remembers every contact and trigger its object hears of, by the other object's name.
struct Heard {
    std::string other;
    int layer = 0;
    std::string tag;
    Vec2 point{};
    Vec2 normal{};
};

class Listener : public engine::Component {
public:
    std::vector<Heard> collisions;
    std::vector<Heard> triggers;

    void OnCollisionEnter(const engine::Collision& c) override { collisions.push_back(From(c)); }
    void OnTriggerEnter(const engine::Collision& c) override { triggers.push_back(From(c)); }

    static Heard From(const engine::Collision& c) {
        return {c.gameObject ? c.gameObject->name() : "?", c.layer, c.tag, c.point, c.normal};
    }
    std::vector<std::string> CollidedWith() const {
        std::vector<std::string> names;
        for (const Heard& h : collisions) names.push_back(h.other);
        return names;
    }
};

// An object that is still asleep: add components, set fields, then SetActive(true).
inline engine::GameObject* Asleep(engine::World& w, const std::string& name, Vec2 position, int layer = 0,
                                  engine::GameObject* parent = nullptr) {
    engine::GameObject* o = w.CreateObject(name, parent);
    o->SetActive(false);
    o->layer = layer;
    o->transform().SetLocalPosition(position);
    return o;
}

// A dynamic ball of radius r, awake, moving at velocity.
inline engine::Rigidbody2D* Ball(engine::World& w, const std::string& name, Vec2 position, Vec2 velocity = {},
                                 int layer = 0, float radius = 0.5f) {
    engine::GameObject* o = Asleep(w, name, position, layer);
    auto* rb = o->AddComponent<engine::Rigidbody2D>();
    o->AddComponent<engine::CircleCollider>()->radius = radius;
    rb->SetVelocity(velocity);
    o->SetActive(true);
    return rb;
}

// A wall: a box collider with no body anywhere, so a static body of its own.
inline engine::BoxCollider* Wall(engine::World& w, const std::string& name, Vec2 position, Vec2 size, int layer = 0,
                                 engine::GameObject* parent = nullptr) {
    engine::GameObject* o = Asleep(w, name, position, layer, parent);
    auto* box = o->AddComponent<engine::BoxCollider>();
    box->size = size;
    o->SetActive(true);
    return box;
}

inline void Frames(engine::World& w, int n) {
    for (int i = 0; i < n; ++i) w.Frame(engine::Time::fixedDeltaTime);
}

// Collects error lines of the log while alive.
class LogCapture {
public:
    LogCapture() {
        engine::log::SetConsole(false);
        id_ = engine::log::AddListener([this](engine::log::Level level, const std::string& line) {
            if (level == engine::log::Level::Error) errors.push_back(line);
        });
    }
    ~LogCapture() { engine::log::RemoveListener(id_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> errors;

private:
    int id_ = 0;
};

inline int Mask(std::initializer_list<int> layers) {
    unsigned m = 0;
    for (int l : layers) m |= 1u << l;
    return static_cast<int>(m);
}

}  // namespace physics_test

#pragma once
// Frame timing as behaviour code reads it. Behaviour reads these, never a clock, so pause and
// time scale act everywhere. Inside a physics step, deltaTime is the fixed step.
namespace engine {

struct Time {
    static inline float deltaTime = 0;          // scaled frame time (the fixed step in a physics step)
    static inline float unscaledDeltaTime = 0;  // real (or the runner's fixed) frame time
    static inline float fixedDeltaTime = 0.02f;
    static inline float timeScale = 1;
    static inline float maximumDeltaTime = 1.0f / 3.0f;  // longest scaled frame counted
    static inline double time = 0;                       // scaled seconds since the world began
    static inline double unscaledTime = 0;
    static inline long long frameCount = 0;
    static inline bool inFixedStep = false;

    static void Reset() {
        deltaTime = unscaledDeltaTime = 0;
        fixedDeltaTime = 0.02f;
        timeScale = 1;
        maximumDeltaTime = 1.0f / 3.0f;
        time = unscaledTime = 0;
        frameCount = 0;
        inFixedStep = false;
    }
};

}  // namespace engine

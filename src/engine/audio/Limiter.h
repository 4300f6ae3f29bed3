#pragma once
// The master bus's peak limiter: whatever the game plays at once, the mix stays under full
// scale, and a mix that never comes near it passes bit for bit. No look-ahead: the gain drops
// at once to what the loudest sample of a frame needs (so nothing can get past it) and comes
// back slowly, so a burst of loud sounds dips the mix for a moment instead of distorting it.
// Deterministic: the same samples in the same blocks always give the same output.
#include <cstddef>

namespace engine {

class Limiter {
public:
    // Below this peak (-1.5 dBFS) nothing is changed: the game's sounds are made with peaks at
    // -1 dBFS and played at most at 0.9, so one sound alone is never touched.
    static constexpr float kThreshold = 0.8414f;
    // Peaks above the threshold bend smoothly towards this level (-0.2 dBFS), never past it.
    static constexpr float kCeiling = 0.9772f;
    // Time constant of the gain's way back up after a peak.
    static constexpr double kReleaseSeconds = 0.15;

    Limiter(int sampleRate, int channels);

    // In place, `frames` interleaved frames of the channel count given.
    void Process(float* samples, size_t frames);

    // The gain now: 1 when nothing is being held down.
    float gain() const { return static_cast<float>(gain_); }

    // The level a peak comes out at: the peak itself up to the threshold, then a soft knee.
    static float Curve(float peak);

private:
    int channels_;
    // Double: the steps of a slow release are finer than a float's resolution near 1.
    double keep_;  // share of the gain's distance to its target kept per frame while releasing
    double gain_ = 1.0;
};

}  // namespace engine

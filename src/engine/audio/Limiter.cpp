#include "engine/audio/Limiter.h"

#include <algorithm>
#include <cmath>

namespace engine {

Limiter::Limiter(int sampleRate, int channels)
    : channels_(std::max(channels, 1)),
      keep_(std::exp(-1.0 / (kReleaseSeconds * std::max(sampleRate, 1)))) {}

float Limiter::Curve(float peak) {
    if (peak <= kThreshold) return peak;
    // tanh leaves the threshold with slope 1 and flattens out at the ceiling.
    constexpr float room = kCeiling - kThreshold;
    return kThreshold + room * std::tanh((peak - kThreshold) / room);
}

void Limiter::Process(float* samples, size_t frames) {
    const size_t channels = static_cast<size_t>(channels_);
    for (size_t f = 0; f < frames; ++f) {
        float* frame = samples + f * channels;
        float peak = 0.0f;
        for (size_t c = 0; c < channels; ++c) peak = std::max(peak, std::fabs(frame[c]));
        // NaN compares false everywhere: such a frame asks for no change of gain.
        const double needed = peak > kThreshold ? static_cast<double>(Curve(peak)) / peak : 1.0;
        if (needed < gain_) {
            gain_ = needed;
        } else {
            gain_ = needed - (needed - gain_) * keep_;
            // Settle exactly (the last step is a ten-thousandth of a decibel), so quiet sound
            // after a loud stretch is untouched again.
            if (needed - gain_ < 1e-5) gain_ = needed;
        }
        if (gain_ == 1.0) continue;
        const float g = static_cast<float>(gain_);
        for (size_t c = 0; c < channels; ++c) frame[c] *= g;
    }
}

}  // namespace engine

#include "decoder.h"

namespace plat {

// Doubles mono, folds more channels, copies stereo
void to_stereo(const float* in, int channels, int64_t frames, int64_t frame_step,
               int64_t channel_step, float* out) {
    if (channels == 1) {
        // Each write lands at or below the sample it was read from, so mono
        // read into the upper half of out spreads forward with nothing lost.
        for (int64_t i = 0; i < frames; ++i) {
            const float s = in[i * frame_step];
            out[2 * i] = s;
            out[2 * i + 1] = s;
        }
        return;
    }
    const int left_count = (channels + 1) / 2;
    const int right_count = channels / 2;
    for (int64_t i = 0; i < frames; ++i) {
        const float* frame = in + i * frame_step;
        float left = 0, right = 0;
        for (int c = 0; c < channels; c += 2) left += frame[c * channel_step];
        for (int c = 1; c < channels; c += 2) right += frame[c * channel_step];
        out[2 * i] = left / static_cast<float>(left_count);
        out[2 * i + 1] = right / static_cast<float>(right_count);
    }
}

}  // namespace plat

#include "reverb.h"

#include <array>
#include <cmath>
#include <vector>

namespace songtool {
namespace {

// Delay lengths in frames at 44100 Hz; the right channel's are a little
// longer, which spreads the room between the speakers.
constexpr std::array<int, 8> kCombFrames{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr std::array<int, 4> kAllpassFrames{556, 441, 341, 225};
constexpr int kStereoSpread = 23;
constexpr float kFeedback = 0.8f;
constexpr float kDamp = 0.3f;
constexpr float kInputGain = 0.015f;

// A feedback delay whose echoes lose their highs as they fade.
class Comb {
public:
    explicit Comb(std::size_t frames) : line_(frames, 0.0f) {}

    // Takes one input frame, gives one output frame.
    float process(float in) {
        const float out = line_[pos_];
        store_ = out * (1 - kDamp) + store_ * kDamp;
        line_[pos_] = in + store_ * kFeedback;
        if (++pos_ == line_.size()) pos_ = 0;
        return out;
    }

private:
    std::vector<float> line_;
    std::size_t pos_ = 0;
    float store_ = 0;
};

// A delay that smears echoes in time and leaves the tone colour alone.
class Allpass {
public:
    explicit Allpass(std::size_t frames) : line_(frames, 0.0f) {}

    // Takes one input frame, gives one output frame.
    float process(float in) {
        const float delayed = line_[pos_];
        line_[pos_] = in + delayed * 0.5f;
        if (++pos_ == line_.size()) pos_ = 0;
        return delayed - in;
    }

private:
    std::vector<float> line_;
    std::size_t pos_ = 0;
};

// One channel of the room: parallel combs, then all-passes in a row.
class Channel {
public:
    Channel(double scale, int spread) {
        for (const int f : kCombFrames) combs_.emplace_back(std::lround((f + spread) * scale));
        for (const int f : kAllpassFrames) passes_.emplace_back(std::lround((f + spread) * scale));
    }

    // Takes one input frame, gives one frame of room sound.
    float process(float in) {
        float sum = 0;
        for (Comb& c : combs_) sum += c.process(in);
        for (Allpass& a : passes_) sum = a.process(sum);
        return sum;
    }

private:
    std::vector<Comb> combs_;
    std::vector<Allpass> passes_;
};

}  // namespace

// Adds a gentle stereo room to buffer, in place.
void add_room(StereoBuffer& buffer, double wet) {
    const double scale = buffer.rate / 44100.0;
    Channel left(scale, 0);
    Channel right(scale, kStereoSpread);
    const float mix = static_cast<float>(wet);
    for (std::size_t i = 0; i < buffer.frames(); ++i) {
        const float in = (buffer.left[i] + buffer.right[i]) * kInputGain;
        const float l = left.process(in);
        const float r = right.process(in);
        buffer.left[i] += mix * l;
        buffer.right[i] += mix * r;
    }
}

}  // namespace songtool

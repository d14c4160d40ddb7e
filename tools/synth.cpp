#include "synth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace songtool {
namespace {

constexpr int kDrumBank = 128;  // where a General MIDI SoundFont keeps its drum kits

// The chorus send each part gets: a little shimmer on the chords, none on
// the bass and drums.
int chorus_send(Part part) {
    switch (part) {
        case Part::Chords:
            return 40;
        case Part::Melody:
            return 10;
        case Part::Bass:
        case Part::Drums:
            return 0;
    }
    return 0;
}

// The settings and synthesizer, freed in the right order.
struct Synth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;

    ~Synth() {
        if (synth != nullptr) delete_fluid_synth(synth);
        if (settings != nullptr) delete_fluid_settings(settings);
    }
};

// A synthesizer at rate with its reverb and chorus on, rendering on this
// thread only; samples are loaded from the SoundFont when a program first needs them.
void open_synth(Synth& s, int rate) {
    s.settings = new_fluid_settings();
    if (s.settings == nullptr) throw std::runtime_error("FluidSynth could not make its settings");
    fluid_settings_setnum(s.settings, "synth.sample-rate", rate);
    fluid_settings_setnum(s.settings, "synth.gain", 0.5);
    fluid_settings_setint(s.settings, "synth.polyphony", 256);
    fluid_settings_setint(s.settings, "synth.threadsafe-api", 0);
    fluid_settings_setint(s.settings, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(s.settings, "synth.reverb.active", 1);
    fluid_settings_setnum(s.settings, "synth.reverb.room-size", 0.55);
    fluid_settings_setnum(s.settings, "synth.reverb.damp", 0.4);
    fluid_settings_setnum(s.settings, "synth.reverb.width", 0.9);
    fluid_settings_setnum(s.settings, "synth.reverb.level", 0.8);
    fluid_settings_setint(s.settings, "synth.chorus.active", 1);
    s.synth = new_fluid_synth(s.settings);
    if (s.synth == nullptr) throw std::runtime_error("FluidSynth could not start");
}

// Gives each channel its program, pan, reverb and chorus.
void set_up_channels(const Synth& s, int font, const std::vector<Channel>& channels) {
    for (const Channel& c : channels) {
        const int ch = c.number - 1;
        const int bank = c.part == Part::Drums ? kDrumBank : 0;
        if (fluid_synth_program_select(s.synth, ch, font, bank, c.program - 1) != FLUID_OK) {
            throw std::runtime_error("the SoundFont has no program " + std::to_string(c.program) +
                                     " in bank " + std::to_string(bank));
        }
        const int pan = std::clamp(static_cast<int>(64 + c.pan * 63), 0, 127);
        fluid_synth_cc(s.synth, ch, 10, pan);
        fluid_synth_cc(s.synth, ch, 91, c.reverb);
        fluid_synth_cc(s.synth, ch, 93, chorus_send(c.part));
    }
}

}  // namespace

// Plays the events through FluidSynth into exactly frames frames.
StereoBuffer play_events(const std::vector<Channel>& channels, const std::vector<NoteEvent>& events,
                         int64_t frames, int rate, const std::string& soundfont_path) {
    Synth s;
    open_synth(s, rate);
    const int font = fluid_synth_sfload(s.synth, soundfont_path.c_str(), 1);
    if (font == FLUID_FAILED) {
        throw std::runtime_error("cannot load the SoundFont " + soundfont_path);
    }
    set_up_channels(s, font, channels);

    StereoBuffer out;
    out.rate = rate;
    out.samples.assign(static_cast<std::size_t>(frames) * 2, 0.0f);
    float* data = out.samples.data();
    int64_t done = 0;
    // Renders up to frame `until`, in pieces the synthesizer takes at once.
    auto render_to = [&](int64_t until) {
        until = std::min(until, frames);
        while (done < until) {
            const int n = static_cast<int>(std::min<int64_t>(until - done, 4096));
            float* at = data + 2 * done;
            fluid_synth_write_float(s.synth, n, at, 0, 2, at, 1, 2);
            done += n;
        }
    };
    for (const NoteEvent& e : events) {
        if (e.frame >= frames) break;
        render_to(e.frame);
        if (e.on) {
            fluid_synth_noteon(s.synth, e.channel, e.key, e.velocity);
        } else {
            fluid_synth_noteoff(s.synth, e.channel, e.key);
        }
    }
    render_to(frames);
    return out;
}

}  // namespace songtool

// The audio mixer: sounds are files, voices are playbacks of them.
//
// One handle type names either a sound or a voice. Given a sound, the
// operations act on (or answer for) all of its voices. A paused voice counts
// as playing. Positions are seconds of the sound, counted from the samples
// actually mixed out, so they are sample-accurate.
//
// Threading: the control operations (start, stop, pause, ...) are called from
// the frame loop's thread. mix() is called by the audio output (a device
// thread, or the host on a virtual clock). Decoding is done by
// pump(): a worker thread calls it in a threaded mixer, the host on a
// virtual clock calls it itself before each mix(), so that runs repeat exactly.
// The worker sleeps on a condition variable until a voice needs decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "decoder.h"

namespace plat {

// Names a sound or a voice. A default-constructed handle names nothing.
struct AudioHandle {
    enum class Type : uint8_t { None, Sound, Voice };
    Type type = Type::None;
    uint32_t id = 0;

    bool is_sound() const { return type == Type::Sound; }
    bool is_voice() const { return type == Type::Voice; }
    bool operator==(const AudioHandle&) const = default;
};

// One live voice, as shown by the headless driver's dump.
struct VoiceInfo {
    std::string sound_name;  // the sound's name, e.g. "sound_7"
    double position = 0;     // seconds
    double length = 0;       // seconds
    bool paused = false;
    bool looping = false;
    int priority = 0;
};

class Mixer {
public:
    static constexpr int kOutputRate = 48000;  // samples per second mixed out
    static constexpr int kChannels = 2;        // interleaved stereo
    // A voice fades in over this many output samples when it starts, resumes
    // or jumps, and the sound it leaves fades out as long (2 ms).
    static constexpr int kRampSamples = 96;
    // Every sound's first seconds are decoded when it is registered (its
    // head), so that a voice sounds the moment it starts; a voice decodes
    // only what comes after.
    static constexpr double kHeadSeconds = 0.15;

    // threaded: start a decoding worker thread that calls pump() by itself.
    // make_decoder makes the decoder of each sound's load and of each voice.
    Mixer(bool threaded, DecoderFactory make_decoder);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Registers the sound file at path under name. A file that is missing or
    // unreadable is named in one line on stderr; the sound then has length 0
    // and starting it gives a voice that ends at once.
    AudioHandle load_sound(const std::string& name, const std::string& path);
    // The sound registered under name, or a handle naming nothing.
    AudioHandle find_sound(const std::string& name) const;

    // Sounds whose files come later (a web page fetches each when it is
    // first wanted): from now on load_sound registers a sound without reading
    // its file, with the length that announced() gives for its path (samples
    // and rate; none gives length 0). Until the file arrives a voice started
    // on it waits at its place, counting as playing, and position reads where
    // it waits. An empty function reads every file as it is registered.
    using Announced = std::function<SoundInfo(const std::string& path)>;
    void set_sounds_arrive_later(Announced announced);
    // The pending sounds (their files still to come), or those still coming,
    // that a voice has been started on since the last call, each once.
    struct Wanted {
        AudioHandle sound;
        std::string path;
        bool operator==(const Wanted&) const = default;
    };
    std::vector<Wanted> take_wanted();
    // The file of a pending sound is there: it is read as load_sound
    // reads one, and its waiting voices begin where they wait (or end at once
    // if it cannot be read). False if the file cannot be read or the sound was
    // not pending.
    bool sound_arrived(AudioHandle sound);
    // Part of the file of a pending sound has come, more follows (a page
    // streams it): once it holds the sound's head the sound plays, with the
    // length announced, and a voice reads only as far as the file has come.
    // One that gets there, or jumps past it, waits there silently (its
    // position held) and goes on, faded in, when more has come: call this
    // again each time more has, and sound_arrived once the file is whole.
    // False while the head has not come, or the sound was neither pending
    // nor coming.
    bool sound_arriving(AudioHandle sound);
    // Whether a voice that is not paused waits for its file: pending, or
    // still coming and run out of what has come.
    bool waiting() const;
    // Evicts a sound whose file has come and that no voice plays: it gives
    // its file back (the page drops it to save memory) and is pending again,
    // with the length it had, and wanted again by the next voice started on it.
    // False, and nothing changes, while a voice of it lives (or has ended
    // since the last pump).
    bool evict(AudioHandle sound);

    // Starts a voice of sound at its beginning (or at the point last set on
    // the sound with set_position, once). A looping voice wraps without a gap.
    AudioHandle start(AudioHandle sound, int priority, bool loop);
    void stop(AudioHandle h);  // a voice, or every voice of a sound
    void stop_all();
    void pause(AudioHandle h);
    void resume(AudioHandle h);
    bool is_paused(AudioHandle h) const;
    bool is_playing(AudioHandle h) const;
    double length(AudioHandle h) const;  // of a sound, or of a voice's sound
    // A voice: where it stands (or where it ended or was stopped). A sound:
    // its most recent voice's position, or the point last set on the sound
    // where that came later.
    double position(AudioHandle h) const;
    // A voice: jump there. A sound: every voice of it jumps there, and its
    // next voice starts there.
    void set_position(AudioHandle h, double seconds);

    // Holds every voice still while the app is in the background.
    void set_suspended(bool suspended);
    // Whether a mix now gives anything but silence: a live voice that is not
    // paused, or the fade-out of one that left. An output may stop its device
    // while this stays false; no voice moves meanwhile.
    bool sounding() const;

    // Decoding work: fills the voices' buffers. Called by the worker thread
    // in a threaded mixer, and by the headless driver before every mix().
    void pump();
    // Mixes samples of interleaved stereo float into out (2 * samples floats).
    void mix(float* out, int samples);

    // Live voices (playing or paused), oldest first.
    std::vector<VoiceInfo> voices() const;
    // Bytes of decoded sound held: the sounds' heads and the voices' ring
    // buffers. It does not grow with the length of a sound.
    size_t buffer_bytes() const;
    // How many times a threaded mixer's worker has woken to decode: once
    // at the start, then only when a voice needs it (a voice started,
    // jumped or ended, or a ring run down to half while it plays).
    uint64_t worker_rounds() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat

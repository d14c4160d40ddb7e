// songinfo: one table row for a song, from its score and its rendered file.
//
//   songinfo N SCORE.txt SOUND.ogg
//
// Prints a Markdown row: the song's number and title, the instruments of
// its channels, key, melody range, tempo (and the one its ending slows to),
// the melody's lead over the accompaniment (as songtool measured it and
// noted it in the file), the file's integrated loudness and true peak as
// libebur128 measures them, its length and the seconds of near silence at
// its end.

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "master.h"
#include "score.h"
#include "singing.h"

namespace {

// The General MIDI programs the songs use, by their number in GM's list.
struct ProgramName {
    int program;
    const char* name;
};
constexpr std::array<ProgramName, 23> kProgramNames{{{1, "piano"},
                                                     {9, "celesta"},
                                                     {10, "glockenspiel"},
                                                     {11, "music box"},
                                                     {12, "vibraphone"},
                                                     {13, "marimba"},
                                                     {14, "xylophone"},
                                                     {25, "nylon guitar"},
                                                     {33, "acoustic bass"},
                                                     {34, "fingered bass"},
                                                     {36, "fretless bass"},
                                                     {41, "violin"},
                                                     {46, "pizzicato strings"},
                                                     {47, "harp"},
                                                     {49, "strings"},
                                                     {50, "slow strings"},
                                                     {69, "oboe"},
                                                     {72, "clarinet"},
                                                     {74, "flute"},
                                                     {75, "recorder"},
                                                     {76, "pan flute"},
                                                     {80, "ocarina"},
                                                     {109, "kalimba"}}};
constexpr std::array<const char*, 6> kDrumNames{"shaker",   "tambourine", "woodblock",
                                                "triangle", "kit",        "claves"};

// A channel's instrument in words.
std::string instrument(const songtool::Channel& c) {
    if (c.part == songtool::Part::Drums) {
        std::string out;
        for (const auto d : c.drums) {
            out += (out.empty() ? "" : "+") + std::string(kDrumNames[static_cast<int>(d)]);
        }
        return out;
    }
    for (const auto& p : kProgramNames) {
        if (p.program == c.program) return p.name;
    }
    return "program " + std::to_string(c.program);
}

}  // namespace

// Reads the score and the sound and prints the row.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: songinfo N SCORE.txt SOUND.ogg\n";
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    songtool::Score score;
    try {
        score = songtool::parse_score(text.str());
    } catch (const songtool::ScoreError& e) {
        std::cerr << "songinfo: " << argv[2] << ":" << e.line() << ": " << e.what() << "\n";
        return 1;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(argv[3], SFM_READ, &info);
    if (file == nullptr || info.channels != 2) {
        std::cerr << "songinfo: cannot read " << argv[3] << "\n";
        if (file != nullptr) sf_close(file);
        return 1;
    }
    const char* comment = sf_get_string(file, SF_STR_COMMENT);
    std::string lead = "?";
    if (comment != nullptr && std::string(comment).rfind("melody ", 0) == 0) {
        lead = std::string(comment).substr(7);
        lead = lead.substr(0, lead.find(' ')) + " LU";
    }
    songtool::StereoBuffer sound;
    sound.rate = info.samplerate;
    sound.samples.resize(static_cast<std::size_t>(info.frames) * 2);
    sf_readf_float(file, sound.samples.data(), info.frames);
    sf_close(file);
    const songtool::Loudness loudness = songtool::measure(sound);

    const songtool::Range range = songtool::melody_range(score);
    std::string band;
    for (const auto& c : score.channels) band += (band.empty() ? "" : ", ") + instrument(c);
    // The tempo, and where the song's last section slows, the tempo it slows to.
    char tempo[48];
    const double slows_to = score.sections[score.form.back()].rit_tempo;
    std::snprintf(tempo, sizeof tempo, slows_to > 0 ? "%g to %g" : "%g", score.tempo, slows_to);
    std::printf("| %s %s | %s | %s | %s–%s | %s | %s | %.2f | %.2f | %.2f s | %.2f s |\n", argv[1],
                score.title.c_str(), band.c_str(), score.key.c_str(),
                songtool::note_name(range.low).c_str(), songtool::note_name(range.high).c_str(),
                tempo, lead.c_str(), loudness.integrated, loudness.true_peak,
                static_cast<double>(info.frames) / info.samplerate, songtool::quiet_end(sound));
    return 0;
}

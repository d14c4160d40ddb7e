#include "platform/sndfile/wav_writer.h"

#include <sndfile.h>

#include <cstdio>

#include "platform/audio/mixer.h"
#include "platform/log.h"

namespace plat {

// Opens path for writing, naming it on stderr if that fails
WavWriter::WavWriter(const std::string& path) {
    SF_INFO info{};
    info.samplerate = Mixer::kOutputRate;
    info.channels = Mixer::kChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    file_ = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file_ == nullptr) {
        log_format(LogCategory::Audio, "cannot write \"%s\": %s", path.c_str(),
                   sf_strerror(nullptr));
        return;
    }
    // Samples past full scale clip instead of wrapping round.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

// Closes the file
WavWriter::~WavWriter() {
    close();
}

// Appends stereo samples
void WavWriter::write(const float* samples, int count) {
    if (file_ != nullptr && count > 0) sf_writef_float(file_, samples, count);
}

// Closes the file, writing its header
void WavWriter::close() {
    if (file_ != nullptr) sf_close(file_);
    file_ = nullptr;
}

}  // namespace plat

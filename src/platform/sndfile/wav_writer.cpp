#include "platform/sndfile/wav_writer.h"

#include <sndfile.h>

#include <cerrno>
#include <cstring>

#include "platform/audio/mixer.h"

namespace plat {

namespace {

// Why libsndfile failed: the system's reason where the system failed.
std::string failure(int error) {
    if (error == SF_ERR_SYSTEM) return std::strerror(errno);
    return sf_error_number(error);
}

}  // namespace

// Opens a new file beside path for writing
WavWriter::WavWriter(const std::string& path) {
    if (!file_.open(path, why_)) return;
    SF_INFO info{};
    info.samplerate = Mixer::kOutputRate;
    info.channels = Mixer::kChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    sound_ = sf_open_fd(file_.fd(), SFM_WRITE, &info, SF_FALSE);
    if (sound_ == nullptr) {
        why_ = failure(sf_error(nullptr));
        return;
    }
    // Samples past full scale clip instead of wrapping round.
    sf_command(sound_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

// Leaves no file unless finished
WavWriter::~WavWriter() {
    if (sound_ != nullptr) sf_close(sound_);
}

// Appends stereo samples, stopping at the first that cannot be written
bool WavWriter::write(const float* samples, int count) {
    if (sound_ == nullptr || !why_.empty()) return false;
    if (count > 0 && sf_writef_float(sound_, samples, count) != count)
        why_ = failure(sf_error(sound_));
    return why_.empty();
}

// Writes the header, then flushes, closes and renames the file into place
bool WavWriter::finish(std::string& why) {
    if (sound_ != nullptr) {
        int error = sf_close(sound_);
        sound_ = nullptr;
        if (error != 0 && why_.empty()) why_ = failure(error);
    } else if (why_.empty()) {
        why_ = "not open";
    }
    if (why_.empty()) file_.commit(why_);
    why = why_;
    return why_.empty();
}

}  // namespace plat

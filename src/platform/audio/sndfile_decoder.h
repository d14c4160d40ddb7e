// The desktop's decoder: any file libsndfile reads (Ogg Vorbis, FLAC, WAV,
// MP3, ...).
#pragma once

#include <memory>

#include "decoder.h"

namespace plat {

std::unique_ptr<Decoder> make_sndfile_decoder();

}  // namespace plat

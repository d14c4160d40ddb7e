// A decoder of Ogg Vorbis files on stb_vorbis alone, for builds that have no
// libsndfile (the web).
#pragma once

#include <memory>

#include "decoder.h"

namespace plat {

std::unique_ptr<Decoder> make_stb_vorbis_decoder();

}  // namespace plat

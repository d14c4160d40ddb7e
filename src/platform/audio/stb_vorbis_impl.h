// What stb_vorbis_impl.cpp adds to stb_vorbis's own interface.
#pragma once

#include <cstddef>
#include <cstdio>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace plat {

// The error of a file whose frames would take more stack to decode than allowed.
constexpr int kStbTooMuchStack = 1000;

// Opens an Ogg Vorbis file as stb_vorbis_open_file does (closing it when it
// fails or is freed), but refuses one whose frames would take more than
// stack_limit bytes of stack to decode. Null, with the error, on failure.
stb_vorbis* stb_vorbis_open_bounded(std::FILE* file, size_t stack_limit, int* error);

}  // namespace plat

// stb_vorbis (Debian's libstb-dev), compiled once here. It is third-party
// code: the build compiles this file without our warnings. Its memory goes
// through StbMemory (stb_vorbis_memory.h): the C library's headers are taken
// in first, so that malloc, realloc and free name our functions only inside
// stb_vorbis's own code.
#include <alloca.h>
#include <assert.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <cmath>

#include "stb_vorbis_memory.h"

// stb_vorbis hands most sizes to its setup_malloc(vorb*, int) as a size_t
// product, which the int parameter would cut short (a stated count of 2^29
// + 1 pointers becomes 8 bytes, which it then writes past). These overloads
// are the better match for a size_t and refuse what an int cannot hold.
struct stb_vorbis;
static void* setup_malloc(stb_vorbis* f, size_t size);
static void* setup_temp_malloc(stb_vorbis* f, size_t size);

// stb_vorbis casts floor()'s result to int while it sizes a codebook's
// lookup table; a hostile codebook (one entry in 34 dimensions) makes that
// 2^34, which no int holds. This floor saturates to the int range (NaN to
// its bottom) and leaves every result an int holds as it was.
static double floor_in_int_range(double x) {
    const double y = std::floor(x);
    if (!(y >= INT_MIN)) return INT_MIN;
    return y > INT_MAX ? INT_MAX : y;
}

#define floor(x) floor_in_int_range(x)
#define malloc(size) plat::stb_memory_malloc(size)
#define realloc(p, size) plat::stb_memory_realloc(p, size)
#define free(p) plat::stb_memory_free(p)
#include <stb/stb_vorbis.h>
#undef floor
#undef malloc
#undef realloc
#undef free

#include "stb_vorbis_impl.h"

// A size an int holds (less stb's rounding up to 8) goes to stb's own;
// a larger one is asked of StbMemory whole, which refuses it.
static void* setup_malloc(stb_vorbis* f, size_t size) {
    if (size > INT_MAX - 8) return plat::stb_memory_malloc(size);
    return setup_malloc(f, static_cast<int>(size));
}

// The same for stb's temporary set-up memory
static void* setup_temp_malloc(stb_vorbis* f, size_t size) {
    if (size > INT_MAX - 8) return plat::stb_memory_malloc(size);
    return setup_temp_malloc(f, static_cast<int>(size));
}

// The stack a frame's decoding takes by alloca, the larger of the inverse
// MDCT's buffer and the residue classifications (as decode_residue sizes
// them: a type 2 residue spans both halves of the block).
static size_t stack_need(const stb_vorbis& f) {
    size_t need = static_cast<size_t>(f.blocksize_1 / 2) * sizeof(float);
    for (int i = 0; i < f.residue_count; ++i) {
        const Residue& r = f.residue_config[i];
        const unsigned int size = f.residue_types[i] == 2 ? f.blocksize_1 : f.blocksize_1 / 2;
        const unsigned int read = std::min(r.end, size) - std::min(r.begin, size);
        const size_t parts = read / r.part_size;
        need = std::max(need, f.channels * (sizeof(void*) + parts * sizeof(uint8*)));
    }
    return need;
}

namespace plat {

// stb_vorbis_open_file_section's steps, with the stack need checked after
// the headers are read and before the first frame is decoded. When it fails
// the caller frees the memory (StbMemory::release_all): stb's own clean-up
// trusts the counts of headers it did not finish reading (a comment count
// whose list it could not allocate, say) and frees through them.
stb_vorbis* stb_vorbis_open_bounded(FILE* file, size_t stack_limit, int* error) {
    stb_vorbis p;
    vorbis_init(&p, nullptr);
    p.f = file;
    p.f_start = static_cast<uint32>(ftell(file));
    fseek(file, 0, SEEK_END);
    p.stream_len = static_cast<uint32>(ftell(file)) - p.f_start;
    fseek(file, p.f_start, SEEK_SET);
    p.close_on_free = TRUE;
    *error = VORBIS_outofmem;  // vorbis_alloc sets none when it fails
    if (!start_decoder(&p)) {
        *error = p.error;
    } else if (stack_need(p) > stack_limit) {
        *error = kStbTooMuchStack;
    } else if (stb_vorbis* f = vorbis_alloc(&p)) {
        *f = p;
        vorbis_pump_first_frame(f);
        return f;
    }
    fclose(file);
    return nullptr;
}

}  // namespace plat

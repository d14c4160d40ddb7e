// The memory stb_vorbis takes, held per decoder. stb_vorbis asks malloc for
// whatever sizes a file's headers state and, on a damaged set-up header,
// gives up without freeing all it took; its allocations are therefore routed
// (in stb_vorbis_impl.cpp) to the StbMemory a StbMemoryScope makes current
// on the calling thread. It refuses a block or a total above its limits
// (stb_vorbis then reports being out of memory) and frees what stb_vorbis
// left behind.
#pragma once

#include <cstddef>

namespace plat {

class StbMemory {
public:
    static constexpr size_t kBlockLimit = size_t{16} << 20;  // one allocation
    static constexpr size_t kTotalLimit = size_t{64} << 20;  // all of one decoder's

    explicit StbMemory(size_t block_limit = kBlockLimit, size_t total_limit = kTotalLimit)
        : block_limit_(block_limit), total_limit_(total_limit) {}
    ~StbMemory() { release_all(); }
    StbMemory(const StbMemory&) = delete;
    StbMemory& operator=(const StbMemory&) = delete;

    // A block of size bytes, zeroed, or null if it would pass a limit.
    void* allocate(size_t size);
    // The block p (null: a new one) resized; null, with p kept, if the new
    // size would pass a limit.
    void* reallocate(void* p, size_t size);
    // Frees a block of any StbMemory (null is ignored).
    static void release(void* p);
    // Frees every block still held.
    void release_all();

    size_t block_limit() const { return block_limit_; }
    size_t total_limit() const { return total_limit_; }
    // Bytes held now and at most so far, block bookkeeping included.
    size_t in_use() const { return in_use_; }
    size_t peak() const { return peak_; }
    // The largest request refused since the last forget_refusals(), 0 if none.
    size_t largest_refused() const { return largest_refused_; }
    void forget_refusals() { largest_refused_ = 0; }

private:
    struct Block;
    // Takes a block freshly allocated (or moved by realloc) into the list.
    void* adopt(Block* block, size_t size);
    bool allowed(size_t size, size_t freed);

    size_t block_limit_;
    size_t total_limit_;
    Block* blocks_ = nullptr;  // every block held, newest first
    size_t in_use_ = 0;
    size_t peak_ = 0;
    size_t largest_refused_ = 0;
};

// Makes memory the one stb_vorbis allocates from on this thread while the
// scope lives (scopes nest). Outside any scope stb_vorbis gets no memory.
class StbMemoryScope {
public:
    explicit StbMemoryScope(StbMemory& memory);
    ~StbMemoryScope();
    StbMemoryScope(const StbMemoryScope&) = delete;
    StbMemoryScope& operator=(const StbMemoryScope&) = delete;

private:
    StbMemory* previous_;
};

// stb_vorbis's malloc, realloc and free, on the current StbMemory.
void* stb_memory_malloc(size_t size);
void* stb_memory_realloc(void* p, size_t size);
void stb_memory_free(void* p);

}  // namespace plat

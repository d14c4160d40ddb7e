#include "stb_vorbis_memory.h"

#include <algorithm>
#include <cstdlib>

namespace plat {

// The bookkeeping before each block; its alignment keeps the block's.
struct alignas(std::max_align_t) StbMemory::Block {
    Block* previous;
    Block* next;
    StbMemory* owner;
    size_t size;  // of the block, without this
};

namespace {

thread_local StbMemory* current_memory = nullptr;

}  // namespace

// Whether a block of size may be held once freed bytes are given back
bool StbMemory::allowed(size_t size, size_t freed) {
    const bool ok = size <= block_limit_ && in_use_ - freed + sizeof(Block) + size <= total_limit_;
    if (!ok) largest_refused_ = std::max(largest_refused_, size);
    return ok;
}

// Links a block at the front of the list and counts it
void* StbMemory::adopt(Block* block, size_t size) {
    block->previous = nullptr;
    block->next = blocks_;
    block->owner = this;
    block->size = size;
    if (blocks_ != nullptr) blocks_->previous = block;
    blocks_ = block;
    in_use_ += sizeof(Block) + size;
    peak_ = std::max(peak_, in_use_);
    return block + 1;
}

// Allocates a zeroed block within the limits (a pointer stb_vorbis has
// not set yet is null, not garbage)
void* StbMemory::allocate(size_t size) {
    if (!allowed(size, 0)) return nullptr;
    auto* block = static_cast<Block*>(std::calloc(1, sizeof(Block) + size));
    return block != nullptr ? adopt(block, size) : nullptr;
}

// Resizes a block within the limits; the old one stays if that fails
void* StbMemory::reallocate(void* p, size_t size) {
    if (p == nullptr) return allocate(size);
    Block* block = static_cast<Block*>(p) - 1;
    if (block->owner != this) return nullptr;
    if (!allowed(size, sizeof(Block) + block->size)) return nullptr;
    Block* previous = block->previous;
    Block* next = block->next;
    auto* moved = static_cast<Block*>(std::realloc(block, sizeof(Block) + size));
    if (moved == nullptr) return nullptr;
    in_use_ -= sizeof(Block) + moved->size;
    // Unlink the (possibly moved) block by its old neighbours, then take it in again.
    if (previous != nullptr)
        previous->next = next;
    else
        blocks_ = next;
    if (next != nullptr) next->previous = previous;
    return adopt(moved, size);
}

// Unlinks a block from its owner and frees it
void StbMemory::release(void* p) {
    if (p == nullptr) return;
    Block* block = static_cast<Block*>(p) - 1;
    StbMemory& owner = *block->owner;
    if (block->previous != nullptr)
        block->previous->next = block->next;
    else
        owner.blocks_ = block->next;
    if (block->next != nullptr) block->next->previous = block->previous;
    owner.in_use_ -= sizeof(Block) + block->size;
    std::free(block);
}

// Frees every block left
void StbMemory::release_all() {
    while (blocks_ != nullptr) release(blocks_ + 1);
}

// Makes memory current on this thread
StbMemoryScope::StbMemoryScope(StbMemory& memory) : previous_(current_memory) {
    current_memory = &memory;
}

// Makes the memory before current again
StbMemoryScope::~StbMemoryScope() {
    current_memory = previous_;
}

// malloc for stb_vorbis: a block of the current memory, none outside a scope
void* stb_memory_malloc(size_t size) {
    return current_memory != nullptr ? current_memory->allocate(size) : nullptr;
}

// realloc for stb_vorbis
void* stb_memory_realloc(void* p, size_t size) {
    return current_memory != nullptr ? current_memory->reallocate(p, size) : nullptr;
}

// free for stb_vorbis
void stb_memory_free(void* p) {
    StbMemory::release(p);
}

}  // namespace plat

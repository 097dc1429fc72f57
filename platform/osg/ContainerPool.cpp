/*
 * Serves small containers from 2 MiB blocks under one spin lock shared by all threads. allocate
 * takes a released container of the same size class if there is one, else cuts a piece off the
 * newest block; release puts it back on its list. Blocks go back to the system together, once no
 * pooled container is left. Both functions choose between pool and operator new by size, so
 * release must be given the size that allocate was given.
 */
#include "platform/osg/ContainerPool.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace osg {
namespace ContainerPool {

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define PLMXML_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLMXML_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(PLMXML_ADDRESS_SANITIZER)
// Each container then has its own heap allocation, which the sanitizer can watch.
constexpr bool pooled = false;
#else
constexpr bool pooled = true;
#endif

constexpr std::size_t granule = 16;
constexpr std::size_t classes = 33;  // containers up to 512 bytes; larger ones are allocated alone
// Blocks of one large page each, where the system has them: a scene of a few hundred thousand
// nodes then costs a few hundred page faults instead of a hundred thousand.
constexpr std::size_t blockSize = std::size_t(1) << 21;

struct Block {
    Block* next;
};

struct Pool {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    // Heads of the lists of released containers, one per size class; the link lies in a
    // container's own first bytes.
    void* free[classes] = {};
    Block* blocks = nullptr;
    char* next = nullptr;
    char* end = nullptr;
    std::size_t live = 0;
};

Pool pool;

class Lock {
public:
    Lock() {
        while (pool.busy.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~Lock() { pool.busy.clear(std::memory_order_release); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

// Rounds up: 17 bytes give class 2, 512 give 32, and 513 give 33, which is past the pool.
std::size_t classOf(std::size_t size) { return (size + granule - 1) / granule; }

void* newBlock() {
    void* block = std::aligned_alloc(blockSize, blockSize);
    if (!block) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(block, blockSize, MADV_HUGEPAGE);
#endif
    return block;
}

// The caller holds the lock and no container is left.
void releaseBlocks() {
    while (Block* block = pool.blocks) {
        pool.blocks = block->next;
        std::free(block);
    }
    // These pointers lead into the blocks just freed. With next equal to end, the coming
    // allocation starts a new block.
    for (void*& list : pool.free) list = nullptr;
    pool.next = pool.end = nullptr;
}

}  // namespace

void* allocate(std::size_t size) {
    const std::size_t sizeClass = classOf(size);
    if (!pooled || sizeClass >= classes) return ::operator new(size);
    const Lock lock;
    void* memory = pool.free[sizeClass];
    if (memory) {
        pool.free[sizeClass] = *static_cast<void**>(memory);
    } else {
        const std::size_t bytes = sizeClass * granule;
        if (static_cast<std::size_t>(pool.end - pool.next) < bytes) {
            // If this throws, the pool is still unchanged and the lock is released on the way out.
            auto* block = static_cast<Block*>(newBlock());
            block->next = pool.blocks;
            pool.blocks = block;
            // The first granule holds the block's link; skipping all 16 bytes keeps containers
            // aligned to 16.
            pool.next = reinterpret_cast<char*>(block) + granule;
            pool.end = reinterpret_cast<char*>(block) + blockSize;
        }
        memory = pool.next;
        pool.next += bytes;
    }
    ++pool.live;
    return memory;
}

void release(void* memory, std::size_t size) noexcept {
    if (!memory) return;
    const std::size_t sizeClass = classOf(size);
    if (!pooled || sizeClass >= classes) {
        ::operator delete(memory);
        return;
    }
    const Lock lock;
    *static_cast<void**>(memory) = pool.free[sizeClass];
    pool.free[sizeClass] = memory;
    if (--pool.live == 0) releaseBlocks();
}

}  // namespace ContainerPool
}  // namespace osg

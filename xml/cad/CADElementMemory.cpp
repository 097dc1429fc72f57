#include "xml/cad/CADElementMemory.h"

#include <new>

namespace Kelo {
namespace XML {
namespace CAD {

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define PLMXML_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLMXML_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(PLMXML_ADDRESS_SANITIZER)
constexpr bool fromBlocks = false; // every object its own allocation, so the sanitizer sees each one
#else
constexpr bool fromBlocks = true;
#endif

constexpr std::size_t granule = 16;
constexpr std::size_t largestBlock = std::size_t(1) << 23;

/// Placed before every object, in a granule of its own so the object stays aligned.
struct Header {
    CADElementMemory* memory; // null: the object is a heap allocation of its own
    std::size_t sizeClass;
};
static_assert(sizeof(Header) <= granule, "the header takes one granule");

std::size_t classOf(std::size_t size)
{
    return (size + granule - 1) / granule + 1; // the header's granule included
}

} // namespace

struct CADElementMemory::Block {
    Block* next;
};

CADElementMemory::~CADElementMemory()
{
    while (Block* block = blocks) {
        blocks = block->next;
        ::operator delete(block);
    }
}

void* CADElementMemory::take(std::size_t sizeClass)
{
    if (void* memory = freeLists[sizeClass]) {
        freeLists[sizeClass] = *static_cast<void**>(memory);
        return memory;
    }
    const std::size_t bytes = sizeClass * granule;
    if (static_cast<std::size_t>(end - next) < bytes) {
        // Blocks grow with the document, so a small one takes little memory.
        auto* block = static_cast<Block*>(::operator new(nextBlockSize));
        block->next = blocks;
        blocks = block;
        next = reinterpret_cast<char*>(block) + granule;
        end = reinterpret_cast<char*>(block) + nextBlockSize;
        if (nextBlockSize < largestBlock)
            nextBlockSize *= 2;
    }
    void* memory = next;
    next += bytes;
    return memory;
}

void* CADElementMemory::allocate(CADElementMemory* memory, std::size_t size)
{
    const std::size_t sizeClass = classOf(size);
    void* room = nullptr;
    if (fromBlocks && memory && sizeClass < classes) {
        room = memory->take(sizeClass);
    } else {
        room = ::operator new(sizeClass * granule);
        memory = nullptr;
    }
    auto* header = static_cast<Header*>(room);
    header->memory = memory;
    header->sizeClass = sizeClass;
    return static_cast<char*>(room) + granule;
}

void CADElementMemory::release(void* object) noexcept
{
    if (!object)
        return;
    void* room = static_cast<char*>(object) - granule;
    const Header header = *static_cast<Header*>(room);
    if (!header.memory) {
        ::operator delete(room);
        return;
    }
    *static_cast<void**>(room) = header.memory->freeLists[header.sizeClass];
    header.memory->freeLists[header.sizeClass] = room;
}

} // namespace CAD
} // namespace XML
} // namespace Kelo

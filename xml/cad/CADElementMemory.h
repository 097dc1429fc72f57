#pragma once

#include <cstddef>

namespace Kelo {
namespace XML {
namespace CAD {

/// The memory of one document's element objects. A large file makes hundreds of thousands of
/// them, and they live and die with their document: taken from a few large blocks, each costs
/// no allocation of its own, they lie in the order they were read, and releasing them all
/// gives a few blocks back instead of merging freed memory object by object.
///
/// Every object carries a small header naming the memory it came from, so an object made
/// without a document's memory (on the heap) is released the same way. Memory an object gives
/// back serves the document's next object of that size; the blocks go with the document.
class CADElementMemory {
public:
    CADElementMemory() = default;
    CADElementMemory(const CADElementMemory&) = delete;
    CADElementMemory& operator=(const CADElementMemory&) = delete;
    /// Every object taken from this memory must have been released before.
    ~CADElementMemory();

    /// Room for an object of `size` bytes from `memory`, or from the heap when `memory` is null.
    /// Throws std::bad_alloc.
    static void* allocate(CADElementMemory* memory, std::size_t size);
    /// Gives back what allocate answered.
    static void release(void* object) noexcept;

private:
    struct Block;

    void* take(std::size_t sizeClass);

    static constexpr std::size_t classes = 33; // objects up to 496 bytes (and their header) come from blocks
    void* freeLists[classes] = {};
    Block* blocks = nullptr;
    char* next = nullptr;
    char* end = nullptr;
    std::size_t nextBlockSize = std::size_t(1) << 16;
};

} // namespace CAD
} // namespace XML
} // namespace Kelo

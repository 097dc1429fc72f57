#pragma once
#include <cstddef>

namespace osg {

/// Memory for field containers. A scene holds hundreds of thousands of small nodes and cores,
/// made and released in bulk: taken from large blocks they cost no allocation of their own and
/// no per-object bookkeeping, and the nodes of one import lie next to each other.
///
/// Containers of one size share a free list; once no container is left, the blocks go back to
/// the system. Safe to use from several threads. In sanitizer builds every container is an
/// allocation of its own, so the sanitizer watches each one.
namespace ContainerPool {

/// Memory for one container of `size` bytes; throws std::bad_alloc.
void* allocate(std::size_t size);
/// Gives back what allocate(size) answered, with the same size.
void release(void* memory, std::size_t size) noexcept;

}  // namespace ContainerPool
}  // namespace osg

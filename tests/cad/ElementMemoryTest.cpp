#include "xml/cad/CADElementMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using Kelo::XML::CAD::CADElementMemory;

// Objects of every size, from a document's memory and from the heap, come back aligned and
// whole, and go back without mixing up where they came from.
TEST(ElementMemory, ObjectsOfEverySizeAreAlignedSeparateAndReleasedWhereTheyCameFrom)
{
    CADElementMemory memory;
    std::vector<std::pair<unsigned char*, std::size_t>> objects;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t size : {1, 8, 16, 24, 120, 240, 496, 512, 513, 4096, 70000}) {
            for (CADElementMemory* from : {&memory, static_cast<CADElementMemory*>(nullptr)}) {
                auto* object = static_cast<unsigned char*>(CADElementMemory::allocate(from, size));
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(object) % 16, 0u) << size;
                std::memset(object, static_cast<int>(objects.size() & 0xFF), size);
                objects.emplace_back(object, size);
            }
        }
    }
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const auto [object, size] = objects[i];
        for (std::size_t k = 0; k < size; ++k)
            ASSERT_EQ(object[k], static_cast<unsigned char>(i & 0xFF)) << "object " << i << " byte " << k;
    }
    for (const auto& [object, size] : objects)
        CADElementMemory::release(object);
}

#if !defined(__SANITIZE_ADDRESS__)
// What an object gives back serves the next object of its size.
TEST(ElementMemory, ReleasedRoomServesTheNextObjectOfThatSize)
{
    CADElementMemory memory;
    void* first = CADElementMemory::allocate(&memory, 200);
    void* other = CADElementMemory::allocate(&memory, 64);
    CADElementMemory::release(first);
    EXPECT_EQ(CADElementMemory::allocate(&memory, 200), first);
    CADElementMemory::release(first);
    CADElementMemory::release(other);
}
#endif

#pragma once
#include <cstdint>

namespace jt {

/// Turns the four codes of a Deering-coded normal (8.2.5, C.5) into a unit vector: sextant
/// (0..5), octant (0..7, bits x y z set for a positive component), and theta and psi, each of
/// `bits` bits (0..13). The angle tables are built once, at the finest precision, and shared:
/// a coarser code indexes them scaled up, which gives the same floats as its own tables would.
class DeeringNormalDecoder {
public:
    explicit DeeringNormalDecoder(unsigned bits);

    /// Writes x, y, z to `out`; answers false for a code out of its range.
    bool decode(std::uint32_t sextant, std::uint32_t octant, std::uint32_t theta, std::uint32_t psi, float* out) const;

private:
    unsigned bits;
    unsigned shift;  // from `bits` to the tables' precision
};

}  // namespace jt

#include "platform/jt/JtDeeringNormal.h"

#include <cmath>

namespace jt {
namespace {

constexpr float kPsiMax = 0.615479709f;  // the largest psi of a sextant, atan(1 / sqrt(2))
constexpr unsigned kMaxBits = 13;
constexpr std::uint32_t kRange = 1u << kMaxBits;

// Sines and cosines of theta and psi for every code of the finest precision. An n-bit code c
// stands for c * 2^(13 - n) here: the angle's fraction (range - c) / range is then the same
// float, numerator and denominator scaled by a power of two.
struct AngleTables {
    float cosTheta[kRange + 1], sinTheta[kRange + 1], cosPsi[kRange + 1], sinPsi[kRange + 1];
    AngleTables() {
        for (std::uint32_t i = 0; i <= kRange; ++i) {
            const float theta = std::asin(std::tan(kPsiMax * float(kRange - i) / float(kRange)));
            const float psi = kPsiMax * (float(i) / float(kRange));
            cosTheta[i] = std::cos(theta);
            sinTheta[i] = std::sin(theta);
            cosPsi[i] = std::cos(psi);
            sinPsi[i] = std::sin(psi);
        }
    }
};

const AngleTables& angleTables() {
    static const AngleTables tables;
    return tables;
}

}  // namespace

DeeringNormalDecoder::DeeringNormalDecoder(unsigned bits)
    : bits(bits > kMaxBits ? kMaxBits : bits), shift(kMaxBits - this->bits) {}

bool DeeringNormalDecoder::decode(std::uint32_t sextant, std::uint32_t octant, std::uint32_t theta, std::uint32_t psi,
                                  float* out) const {
    const std::uint32_t range = 1u << bits;
    if (sextant > 5 || octant > 7 || theta >= range || psi > range) return false;
    theta += sextant & 1u;  // odd sextants are mirrored: their theta counts from one further
    const AngleTables& t = angleTables();
    const std::uint32_t th = theta << shift, ps = psi << shift;
    const float xx = t.cosTheta[th] * t.cosPsi[ps];
    const float yy = t.sinPsi[ps];
    const float zz = t.sinTheta[th] * t.cosPsi[ps];
    float x = xx, y = yy, z = zz;
    switch (sextant) {
    case 1:
        z = xx;
        x = zz;
        break;  // mirrored about x = z
    case 2:
        z = xx;
        x = yy;
        y = zz;
        break;  // rotated clockwise
    case 3:
        y = xx;
        x = yy;
        break;  // mirrored about x = y
    case 4:
        y = xx;
        z = yy;
        x = zz;
        break;  // rotated counter-clockwise
    case 5:
        z = yy;
        y = zz;
        break;  // mirrored about y = z
    default:
        break;
    }
    // A clear octant bit makes its component negative: x 4, y 2, z 1.
    out[0] = (octant & 4u) ? x : -x;
    out[1] = (octant & 2u) ? y : -y;
    out[2] = (octant & 1u) ? z : -z;
    return true;
}

}  // namespace jt

#pragma once
#include "platform/osg/Config.h"

namespace osg {

/// Three floats: a point, a direction, a scale or an RGB colour.
struct OSG_API Vec3f {
    float v[3] = {0.f, 0.f, 0.f};

    Vec3f() = default;
    Vec3f(float x, float y, float z) : v{x, y, z} {}

    float x() const { return v[0]; }
    float y() const { return v[1]; }
    float z() const { return v[2]; }
    float operator[](int i) const { return v[i]; }
    float& operator[](int i) { return v[i]; }
    const float* getValues() const { return v; }
    bool operator==(const Vec3f& o) const { return v[0] == o.v[0] && v[1] == o.v[1] && v[2] == o.v[2]; }
    bool operator!=(const Vec3f& o) const { return !(*this == o); }
};

using Pnt3f = Vec3f;

/// An RGB colour with red, green and blue in [0, 1] by convention (never clamped).
struct OSG_API Color3f : Vec3f {
    using Vec3f::Vec3f;
    Color3f() = default;
    float red() const { return v[0]; }
    float green() const { return v[1]; }
    float blue() const { return v[2]; }
};

/// A rotation held as (x, y, z, w), w being the scalar part; new quaternions are the identity.
struct OSG_API Quaternion {
    float q[4] = {0.f, 0.f, 0.f, 1.f};

    Quaternion() = default;
    Quaternion(float x, float y, float z, float w) : q{x, y, z, w} {}

    float x() const { return q[0]; }
    float y() const { return q[1]; }
    float z() const { return q[2]; }
    float w() const { return q[3]; }
    const float* getValues() const { return q; }
    bool operator==(const Quaternion& o) const {
        return q[0] == o.q[0] && q[1] == o.q[1] && q[2] == o.q[2] && q[3] == o.q[3];
    }
};

}  // namespace osg

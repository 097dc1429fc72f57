#pragma once
#include "platform/osg/Vector.h"

namespace osg {

/// A 4x4 float matrix stored column by column: storage position 4c + r holds row r of column c,
/// so the translation sits at positions 12, 13 and 14. A new matrix is the identity.
class OSG_API Matrix {
public:
    Matrix() { setIdentity(); }

    void setIdentity();
    float* getValues() { return m; }
    const float* getValues() const { return m; }
    float get(int row, int col) const { return m[4 * col + row]; }
    void set(int row, int col, float value) { m[4 * col + row] = value; }

    /// this := this * other.
    void mult(const Matrix& other);
    bool equals(const Matrix& other, float tolerance) const;

    /// Builds T * C * R * SO * S * SO^-1 * C^-1 from its components.
    void setTransform(const Vec3f& translation, const Quaternion& rotation, const Vec3f& scale,
                      const Quaternion& scaleOrientation, const Vec3f& center = Vec3f());
    /// Splits an affine matrix into translation, rotation, scale and scale orientation so that
    /// setTransform (with no center) gives the matrix back; false when the matrix is not affine
    /// or is singular.
    bool getTransform(Vec3f& translation, Quaternion& rotation, Vec3f& scale, Quaternion& scaleOrientation) const;

    bool operator==(const Matrix& other) const;

private:
    float m[16];
};

}  // namespace osg

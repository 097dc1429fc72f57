#include "platform/osg/Matrix.h"

#include <algorithm>
#include <cmath>

namespace osg {

namespace {

using Mat3 = double[3][3];

void multiply3(const Mat3 a, const Mat3 b, Mat3 out) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += a[r][k] * b[k][c];
            out[r][c] = sum;
        }
}

double determinant3(const Mat3 a) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

void quaternionToMat3(const Quaternion& q, Mat3 out) {
    double x = q.x(), y = q.y(), z = q.z(), w = q.w();
    const double len = std::sqrt(x * x + y * y + z * z + w * w);
    if (len > 0) {
        x /= len;
        y /= len;
        z /= len;
        w /= len;
    } else {
        w = 1;
    }
    out[0][0] = 1 - 2 * (y * y + z * z);
    out[0][1] = 2 * (x * y - z * w);
    out[0][2] = 2 * (x * z + y * w);
    out[1][0] = 2 * (x * y + z * w);
    out[1][1] = 1 - 2 * (x * x + z * z);
    out[1][2] = 2 * (y * z - x * w);
    out[2][0] = 2 * (x * z - y * w);
    out[2][1] = 2 * (y * z + x * w);
    out[2][2] = 1 - 2 * (x * x + y * y);
}

Quaternion mat3ToQuaternion(const Mat3 r) {
    const double trace = r[0][0] + r[1][1] + r[2][2];
    double x, y, z, w;
    if (trace > 0) {
        const double s = std::sqrt(trace + 1.0) * 2;
        w = 0.25 * s;
        x = (r[2][1] - r[1][2]) / s;
        y = (r[0][2] - r[2][0]) / s;
        z = (r[1][0] - r[0][1]) / s;
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        const double s = std::sqrt(1.0 + r[0][0] - r[1][1] - r[2][2]) * 2;
        w = (r[2][1] - r[1][2]) / s;
        x = 0.25 * s;
        y = (r[0][1] + r[1][0]) / s;
        z = (r[0][2] + r[2][0]) / s;
    } else if (r[1][1] > r[2][2]) {
        const double s = std::sqrt(1.0 + r[1][1] - r[0][0] - r[2][2]) * 2;
        w = (r[0][2] - r[2][0]) / s;
        x = (r[0][1] + r[1][0]) / s;
        y = 0.25 * s;
        z = (r[1][2] + r[2][1]) / s;
    } else {
        const double s = std::sqrt(1.0 + r[2][2] - r[0][0] - r[1][1]) * 2;
        w = (r[1][0] - r[0][1]) / s;
        x = (r[0][2] + r[2][0]) / s;
        y = (r[1][2] + r[2][1]) / s;
        z = 0.25 * s;
    }
    return Quaternion(float(x), float(y), float(z), float(w));
}

// Eigen-decomposition of a symmetric 3x3 matrix by cyclic Jacobi rotations: a = v * diag(e) * v^T.
void symmetricEigen(Mat3 a, Mat3 v, double e[3]) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) v[r][c] = r == c ? 1 : 0;
    for (int sweep = 0; sweep < 60; ++sweep) {
        const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
        if (off < 1e-30) break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                if (std::fabs(a[p][q]) < 1e-300) continue;
                const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (int k = 0; k < 3; ++k) {  // a := a * J
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 3; ++k) {  // a := J^T * a
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (int k = 0; k < 3; ++k) {
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
    }
    for (int i = 0; i < 3; ++i) e[i] = a[i][i];
}
/// The scales from their squares; false when the largest is not positive or another is too small
/// beside it (the matrix is singular).
bool scalesFromSquares(const double squares[3], double scales[3]) {
    const double largest = std::max({squares[0], squares[1], squares[2]});
    if (!(largest > 0)) return false;
    for (int i = 0; i < 3; ++i) {
        if (squares[i] <= largest * 1e-12) return false;
        scales[i] = std::sqrt(squares[i]);
    }
    return true;
}

bool allFinite(const float* values, int count) {
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

// True for a center of (0, 0, 0) with no -0 in it, which the full product would carry into the
// translation.
bool noCenter(const Vec3f& center) {
    for (int i = 0; i < 3; ++i)
        if (center[i] != 0.f || std::signbit(center[i])) return false;
    return true;
}

// The common placement: a rotation times a positive scale along the matrix's own axes, found
// without iterating when the columns stand at right angles to within float precision. The
// rotation's columns are the first column, the second made orthogonal to it (Gram-Schmidt) and
// their cross product. False when the columns are not at right angles, the matrix mirrors, or
// it is singular; the general decomposition takes those.
bool rotationWithScale(const Mat3 a, const Mat3 ata, Quaternion& rotation, Vec3f& scale) {
    const double tolerance = 1e-12;  // squared cosine of the angle between two columns
    for (int p = 0; p < 2; ++p)
        for (int q = p + 1; q < 3; ++q)
            if (ata[p][q] * ata[p][q] > tolerance * ata[p][p] * ata[q][q]) return false;
    const double squares[3] = {ata[0][0], ata[1][1], ata[2][2]};
    double length[3], x[3], y[3], z[3];
    if (!scalesFromSquares(squares, length)) return false;
    if (!(determinant3(a) > 0)) return false;

    for (int k = 0; k < 3; ++k) x[k] = a[k][0] / length[0];
    double along = 0;
    for (int k = 0; k < 3; ++k) along += x[k] * a[k][1];
    for (int k = 0; k < 3; ++k) y[k] = a[k][1] - along * x[k];
    const double yLength = std::sqrt(y[0] * y[0] + y[1] * y[1] + y[2] * y[2]);
    for (double& value : y) value /= yLength;
    z[0] = x[1] * y[2] - x[2] * y[1];
    z[1] = x[2] * y[0] - x[0] * y[2];
    z[2] = x[0] * y[1] - x[1] * y[0];
    Mat3 rot;
    for (int k = 0; k < 3; ++k) {
        rot[k][0] = x[k];
        rot[k][1] = y[k];
        rot[k][2] = z[k];
    }
    rotation = mat3ToQuaternion(rot);
    scale = Vec3f(float(length[0]), float(length[1]), float(length[2]));
    return true;
}

}  // namespace

void Matrix::setIdentity() {
    std::fill(m, m + 16, 0.f);
    m[0] = m[5] = m[10] = m[15] = 1.f;
}

void Matrix::mult(const Matrix& other) {
    float out[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += get(r, k) * other.get(k, c);
            out[4 * c + r] = sum;
        }
    std::copy(out, out + 16, m);
}

bool Matrix::equals(const Matrix& other, float tolerance) const {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(m[i] - other.m[i]) > tolerance) return false;
    return true;
}

bool Matrix::operator==(const Matrix& other) const {
    return std::equal(m, m + 16, other.m);
}

void Matrix::setTransform(const Vec3f& translation, const Quaternion& rotation, const Vec3f& scale,
                          const Quaternion& scaleOrientation, const Vec3f& center) {
    Mat3 r;
    if (scaleOrientation == Quaternion() && noCenter(center) && allFinite(rotation.getValues(), 4) &&
        allFinite(scale.getValues(), 3)) {
        // No scale orientation and no center: R * S, with the same roundings as the full product
        // below (whose other terms are all zero here); adding 0 turns a -0 into 0 as that sum does.
        // No rotation (the usual case) gives R = I exactly, up to the sign of its zeros, which
        // the added 0 removes: it needs no conversion.
        if (rotation == Quaternion()) {
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) r[i][j] = i == j ? 1.0 : 0.0;
        } else {
            quaternionToMat3(rotation, r);
        }
        setIdentity();
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) set(i, j, float(r[i][j] * scale[j] + 0.0));
            set(i, 3, translation[i] + 0.f);
        }
        return;
    }
    quaternionToMat3(rotation, r);
    Mat3 so, sos, rso, a;
    quaternionToMat3(scaleOrientation, so);
    for (int i = 0; i < 3; ++i)  // sos := S * SO^T
        for (int j = 0; j < 3; ++j) sos[i][j] = scale[i] * so[j][i];
    multiply3(r, so, rso);
    multiply3(rso, sos, a);
    setIdentity();
    for (int i = 0; i < 3; ++i) {
        double t = translation[i] + center[i];
        for (int j = 0; j < 3; ++j) {
            set(i, j, float(a[i][j]));
            t -= a[i][j] * center[j];
        }
        set(i, 3, float(t));
    }
}

bool Matrix::getTransform(Vec3f& translation, Quaternion& rotation, Vec3f& scale, Quaternion& scaleOrientation) const {
    if (std::fabs(get(3, 0)) > 1e-6f || std::fabs(get(3, 1)) > 1e-6f || std::fabs(get(3, 2)) > 1e-6f ||
        std::fabs(get(3, 3) - 1.f) > 1e-6f)
        return false;
    if (!allFinite(m, 16)) return false;

    if (get(0, 0) == 1.f && get(1, 1) == 1.f && get(2, 2) == 1.f && get(1, 0) == 0.f && get(2, 0) == 0.f &&
        get(0, 1) == 0.f && get(2, 1) == 0.f && get(0, 2) == 0.f && get(1, 2) == 0.f) {
        // A translation only: what the steps below give for it.
        translation = Vec3f(get(0, 3), get(1, 3), get(2, 3));
        rotation = Quaternion();
        scale = Vec3f(1.f, 1.f, 1.f);
        scaleOrientation = Quaternion();
        return true;
    }
    Mat3 a, ata, v;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) a[r][c] = get(r, c);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += a[k][r] * a[k][c];
            ata[r][c] = sum;
        }
    double e[3];
    const double off = ata[0][1] * ata[0][1] + ata[0][2] * ata[0][2] + ata[1][2] * ata[1][2];
    if (off < 1e-30) {
        // Columns at right angles: the scale axes are the coordinate axes (v is the identity),
        // and the general steps below shrink to these, rounding alike; adding 0 turns a -0 into
        // 0 as their sums do.
        const double squares[3] = {ata[0][0], ata[1][1], ata[2][2]};
        double sigma[3];
        if (!scalesFromSquares(squares, sigma)) return false;
        Mat3 u;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) u[r][c] = (a[r][c] + 0.0) / sigma[c];
        if (determinant3(u) < 0) {
            sigma[0] = -sigma[0];
            for (int k = 0; k < 3; ++k) u[k][0] = -u[k][0] + 0.0;
        }
        translation = Vec3f(get(0, 3), get(1, 3), get(2, 3));
        rotation = mat3ToQuaternion(u);
        scale = Vec3f(float(sigma[0]), float(sigma[1]), float(sigma[2]));
        scaleOrientation = Quaternion();
        return true;
    }
    if (rotationWithScale(a, ata, rotation, scale)) {
        translation = Vec3f(get(0, 3), get(1, 3), get(2, 3));
        scaleOrientation = Quaternion();
        return true;
    }
    symmetricEigen(ata, v, e);
    double sigma[3];
    if (!scalesFromSquares(e, sigma)) return false;
    if (determinant3(v) < 0)
        for (int k = 0; k < 3; ++k) v[k][0] = -v[k][0];

    Mat3 u;  // u := a * v * sigma^-1
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += a[r][k] * v[k][c];
            u[r][c] = sum / sigma[c];
        }
    if (determinant3(u) < 0) {
        sigma[0] = -sigma[0];
        for (int k = 0; k < 3; ++k) u[k][0] = -u[k][0];
    }
    Mat3 rot;  // rot := u * v^T
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += u[r][k] * v[c][k];
            rot[r][c] = sum;
        }
    translation = Vec3f(get(0, 3), get(1, 3), get(2, 3));
    rotation = mat3ToQuaternion(rot);
    scale = Vec3f(float(sigma[0]), float(sigma[1]), float(sigma[2]));
    scaleOrientation = mat3ToQuaternion(v);
    return true;
}

}  // namespace osg

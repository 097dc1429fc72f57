/*
 * Places a perspective camera so that a scene's box fits the picture from a chosen side. Points
 * are gathered into a Bounds first; frameBounds then treats the box as its bounding sphere, takes
 * the distance and the near and far planes from the sphere's radius, and builds the view matrix
 * from the side's direction. frustum reads the fields frameBounds has set, so it comes last.
 */
#include "tools/view/Camera.h"

#include <algorithm>
#include <cmath>

namespace PlmxmlHost {

namespace {

struct Direction {
    double eye[3];  ///< from the scene's centre towards the camera
    double up[3];
};

// Z is up in the scene, so the views from above and below need another up vector: with Z, the
// cross product in frameBounds would be zero and normalising it would divide by zero.
Direction directionOf(ViewSide side) {
    switch (side) {
    case ViewSide::Front:
        return {{0, -1, 0}, {0, 0, 1}};
    case ViewSide::Back:
        return {{0, 1, 0}, {0, 0, 1}};
    case ViewSide::Left:
        return {{-1, 0, 0}, {0, 0, 1}};
    case ViewSide::Right:
        return {{1, 0, 0}, {0, 0, 1}};
    case ViewSide::Top:
        return {{0, 0, 1}, {0, 1, 0}};
    case ViewSide::Bottom:
        return {{0, 0, -1}, {0, -1, 0}};
    case ViewSide::Iso:
        break;
    }
    return {{1, -1, 1}, {0, 0, 1}};
}

void normalize(double v[3]) {
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

void cross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

void Bounds::add(double x, double y, double z) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
    const double point[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        // The first point sets both ends; otherwise the initial zeros would pull the origin into
        // the box.
        min[i] = empty ? point[i] : std::min(min[i], point[i]);
        max[i] = empty ? point[i] : std::max(max[i], point[i]);
    }
    empty = false;
}

void Camera::frustum(double& left, double& right, double& bottom, double& top) const {
    top = nearPlane * std::tan(fieldOfViewY / 2);
    bottom = -top;
    right = top * aspect;
    left = -right;
}

Camera frameBounds(const Bounds& bounds, ViewSide side, int width, int height) {
    Camera camera;
    camera.fieldOfViewY = 30.0 * M_PI / 180.0;
    camera.aspect = double(width) / double(std::max(height, 1));
    double centre[3], radius = 0;
    for (int i = 0; i < 3; ++i) {
        centre[i] = (bounds.min[i] + bounds.max[i]) / 2;
        const double half = (bounds.max[i] - bounds.min[i]) / 2;
        radius += half * half;
    }
    radius = std::sqrt(radius);
    // A point or a flat speck still gets a picture: it is framed as a sphere of some size.
    if (!(radius > 0) || !std::isfinite(radius)) radius = std::max(1.0, std::abs(centre[0]) * 1e-6);

    // The sphere fits the narrower of the two angles.
    const double halfY = camera.fieldOfViewY / 2;
    const double halfX = std::atan(std::tan(halfY) * camera.aspect);
    // The sphere touches the edge of the view where sin(half angle) = radius / distance; at 15
    // degrees the camera stands about 3.86 radii from the centre.
    const double distance = radius / std::sin(std::min(halfX, halfY));
    camera.nearPlane = std::max(distance - radius * 1.01, distance * 1e-3);
    camera.farPlane = distance + radius * 1.01;

    Direction direction = directionOf(side);
    normalize(direction.eye);
    double forward[3] = {-direction.eye[0], -direction.eye[1], -direction.eye[2]};
    double right[3], up[3];
    cross(forward, direction.up, right);
    // The iso side's up is not at right angles to the view, so this product is shorter than one;
    // up, made below from two perpendicular unit vectors, needs no normalising.
    normalize(right);
    cross(right, forward, up);
    const double eye[3] = {centre[0] + direction.eye[0] * distance, centre[1] + direction.eye[1] * distance,
                           centre[2] + direction.eye[2] * distance};
    // Rows of the view matrix: right, up, -forward; then the eye moved to the origin.
    const double* rows[3] = {right, up, direction.eye};
    for (int r = 0; r < 3; ++r) {
        double translation = 0;
        for (int c = 0; c < 3; ++c) {
            camera.view.set(r, c, float(rows[r][c]));
            // With this the box's centre lands at (0, 0, -distance) in eye coordinates.
            translation -= rows[r][c] * eye[c];
        }
        camera.view.set(r, 3, float(translation));
    }
    return camera;
}

}  // namespace PlmxmlHost

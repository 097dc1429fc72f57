#pragma once
#include "tools/view/Camera.h"
#include "tools/view/DrawList.h"

namespace PlmxmlHost {

/// The colour the picture's background is cleared to (red, green, blue in [0, 1]).
extern const float backgroundColour[3];

/// Draws `list` with the fixed-function pipeline into the current OpenGL target: a light at
/// the camera, both sides of every triangle lit, each geometry in its material's colours with
/// its transparency; opaque geometry first, then the transparent ones from back to front.
/// Geometry without a normal per position is lit by its triangles' own normals; the front of a
/// triangle is the side it winds counter-clockwise on, the other under a mirroring placement. Line segments
/// are drawn unlit in the material's diffuse colour, `lineWidth` pixels wide.
void drawScene(const DrawList& list, const Camera& camera, float lineWidth);

}  // namespace PlmxmlHost

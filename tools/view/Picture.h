#pragma once
#include "tools/view/Camera.h"
#include "tools/view/DrawList.h"

#include <QImage>
#include <string>

namespace PlmxmlHost {

/// The picture of `list` (not empty) seen from `side`, `width` x `height` pixels, its edges
/// smoothed by drawing it larger and averaging; a null image with `error` set when the drawing
/// context fails.
QImage drawPicture(const DrawList& list, ViewSide side, int width, int height, std::string& error);

/// A picture of the background colour that carries `text` in its middle.
QImage textPicture(int width, int height, const QString& text);

/// Writes `image` as a PNG file, whole or not at all (AtomicFile); false with `error` set, and
/// whatever was at `path` left as it was, when it cannot be written.
bool writePng(const QImage& image, const std::string& path, std::string& error);

}  // namespace PlmxmlHost

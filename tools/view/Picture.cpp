#include "tools/view/Picture.h"

#include "tools/view/AtomicFile.h"
#include "tools/view/OffscreenContext.h"
#include "tools/view/SceneDrawing.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPainter>

#include <cstdint>
#include <vector>

namespace PlmxmlHost {

namespace {

/// Drawn this many times larger in each direction, at most, before averaging.
constexpr int largestFactor = 3;
/// Pixels the larger drawing may have at most, so a large picture is smoothed less rather than
/// asking for a target the size of the memory.
constexpr std::int64_t largestTarget = std::int64_t(1) << 26;

int supersampling(int width, int height, int maxTargetSize) {
    for (int factor = largestFactor; factor > 1; --factor)
        if (width * factor <= maxTargetSize && height * factor <= maxTargetSize &&
            std::int64_t(width) * height * factor * factor <= largestTarget)
            return factor;
    return 1;
}

/// The average of each factor x factor block of `pixels` (RGBA, bottom row first), the top row first.
QImage averaged(const std::vector<unsigned char>& pixels, int width, int height, int factor) {
    QImage image(width, height, QImage::Format_RGB32);
    const std::size_t rowBytes = std::size_t(width) * std::size_t(factor) * 4;
    const int samples = factor * factor;
    std::vector<unsigned> sums(std::size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int sy = 0; sy < factor; ++sy) {
            const unsigned char* row = pixels.data() + std::size_t(y * factor + sy) * rowBytes;
            for (int x = 0; x < width; ++x)
                for (int sx = 0; sx < factor; ++sx) {
                    const unsigned char* p = row + std::size_t(x * factor + sx) * 4;
                    unsigned* sum = &sums[std::size_t(x) * 3];
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
        }
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(height - 1 - y));
        for (int x = 0; x < width; ++x) {
            const unsigned* sum = &sums[std::size_t(x) * 3];
            line[x] = qRgb(int((sum[0] + samples / 2) / samples), int((sum[1] + samples / 2) / samples),
                           int((sum[2] + samples / 2) / samples));
        }
    }
    return image;
}

}  // namespace

QImage drawPicture(const DrawList& list, ViewSide side, int width, int height, std::string& error) {
    OffscreenContext* context = OffscreenContext::current(error);
    if (!context) return QImage();
    const int factor = supersampling(width, height, context->maxTargetSize());
    if (!context->useTarget(width * factor, height * factor, error)) return QImage();
    // Lines as wide as the averaging is large, so they come out one pixel wide and solid.
    drawScene(list, frameBounds(list.bounds, side, width, height), float(factor));
    return averaged(context->readPixels(), width, height, factor);
}

QImage textPicture(int width, int height, const QString& text) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromRgbF(backgroundColour[0], backgroundColour[1], backgroundColour[2]));
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(std::max(10, std::min(width / 24, height / 12)));
    painter.setFont(font);
    painter.setPen(QColor(90, 90, 100));
    painter.drawText(image.rect(), Qt::AlignCenter | Qt::TextWordWrap, text);
    painter.end();
    return image;
}

bool writePng(const QImage& image, const std::string& path, std::string& error) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        error = "cannot write '" + path + "': the picture cannot be encoded as PNG";
        return false;
    }
    return writeWholeFile(path, bytes.constData(), std::size_t(bytes.size()), error);
}

}  // namespace PlmxmlHost

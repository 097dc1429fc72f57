#pragma once
#include <string>
#include <vector>

namespace PlmxmlHost {

/// An OpenGL context without a window or a display server (EGL, surfaceless), drawing into a
/// framebuffer object of its own. One serves the whole process: its display is never closed,
/// since closing it unloads the driver under whatever still refers to it.
class OffscreenContext {
public:
    /// The process's context, made current; null with `error` set when none can be made.
    static OffscreenContext* current(std::string& error);

    /// The largest width or height a drawing target may have.
    int maxTargetSize() const { return maxSize; }
    /// Makes a colour and depth target of `width` x `height` the one drawn into, replacing the
    /// last one; false with `error` set when the driver refuses it.
    bool useTarget(int width, int height, std::string& error);
    /// The target's pixels as RGBA bytes, the bottom row first.
    std::vector<unsigned char> readPixels() const;

private:
    OffscreenContext() = default;
    void releaseTarget();

    int maxSize = 0;
    int width = 0;
    int height = 0;
    unsigned int framebuffer = 0;
    unsigned int colour = 0;
    unsigned int depth = 0;
};

}  // namespace PlmxmlHost

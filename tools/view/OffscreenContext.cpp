/*
 * Gives the process one OpenGL context that needs no window, and a framebuffer in it to draw into
 * and read back. The first call of current() makes the context and later calls return that same
 * outcome, whether it worked or not. A caller then sets a size with useTarget(), draws, and
 * fetches the image with readPixels(), which reads whatever framebuffer is bound at that moment.
 * The target's object names and its size are kept together in the members, and releaseTarget()
 * sets them all to zero.
 */
#include "tools/view/OffscreenContext.h"

// Has to stand before the GL headers: glext.h declares functions such as glGenFramebuffers only
// when this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define PLMXML_SANITIZED_DRAWING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLMXML_SANITIZED_DRAWING 1
#endif
#endif

namespace PlmxmlHost {

namespace {

// eglGetError also resets the stored code, so this has to run straight after the failed step and
// once only. The code is printed in hex as the EGL headers list it, for example 0x3001 for
// EGL_NOT_INITIALIZED.
std::string eglFailure(const char* step) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", unsigned(eglGetError()));
    return std::string(step) + " failed (EGL error " + code + ")";
}

/// The surfaceless display, initialised once; EGL_NO_DISPLAY with `error` set when there is none.
EGLDisplay surfacelessDisplay(std::string& error) {
#ifdef PLMXML_SANITIZED_DRAWING
    // Mesa's llvmpipe deadlocks on its first draw under the sanitizer's slow unwinding; its plain
    // software renderer does not. A driver chosen by the caller stays.
    ::setenv("GALLIUM_DRIVER", "softpipe", 0);
#endif
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error = "EGL offers no platform displays (eglGetPlatformDisplayEXT)";
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        error = eglFailure("opening the surfaceless EGL display");
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        error = eglFailure("eglInitialize") + "; is Mesa's driver package (libgl1-mesa-dri) installed?";
        return EGL_NO_DISPLAY;
    }
    return display;
}

}  // namespace

OffscreenContext* OffscreenContext::current(std::string& error) {
    static OffscreenContext* made = nullptr;
    static std::string failure;
    static bool tried = false;
    if (tried) {
        error = failure;
        return made;
    }
    // Set before the attempt, so that a failure is final too: each early return below leaves made
    // null and its message in failure for later calls.
    tried = true;
    EGLDisplay display = surfacelessDisplay(failure);
    if (display == EGL_NO_DISPLAY) {
        error = failure;
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = failure = eglFailure("eglBindAPI(OpenGL)");
        return nullptr;
    }
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // Finding no matching config is not yet an error. The null config equals EGL_NO_CONFIG_KHR,
    // which drivers that support contexts without a config accept; with others eglCreateContext
    // fails and reports it.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1) config = nullptr;
    // A compatibility context (no version asked), for the fixed-function pipeline.
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) {
        error = failure = eglFailure("eglCreateContext");
        return nullptr;
    }
    // With no surface there is no default framebuffer to draw on, so useTarget() has to come
    // before any drawing. The context becomes current on the calling thread only, and later calls
    // of current() do not bind it again.
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        error = failure = eglFailure("eglMakeCurrent without a surface");
        return nullptr;
    }
    made = new OffscreenContext;
    GLint renderbufferSize = 0, viewportSize[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbufferSize);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewportSize);
    // One limit serves both sides, so the smallest counts: renderbuffers up to 16384 with a
    // viewport of 8192 by 16384 give 8192. The queries need the context to be current already.
    made->maxSize = std::min({int(renderbufferSize), int(viewportSize[0]), int(viewportSize[1])});
    return made;
}

// A non-zero framebuffer stands for all three objects, since useTarget() creates them together.
// Zeroing the names makes a second call do nothing to GL.
void OffscreenContext::releaseTarget() {
    if (framebuffer) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &colour);
        glDeleteRenderbuffers(1, &depth);
    }
    framebuffer = colour = depth = 0;
    width = height = 0;
}

bool OffscreenContext::useTarget(int newWidth, int newHeight, std::string& error) {
    // The old target goes first, even when the new size is then refused or equal to the old one.
    // After a failure there is thus no target, and readPixels() returns an empty vector.
    releaseTarget();
    if (newWidth < 1 || newHeight < 1 || newWidth > maxSize || newHeight > maxSize) {
        error = "a drawing target of " + std::to_string(newWidth) + "x" + std::to_string(newHeight) +
                " exceeds the driver's " + std::to_string(maxSize);
        return false;
    }
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colour);
    glGenRenderbuffers(1, &depth);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, newWidth, newHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, newWidth, newHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        releaseTarget();
        error = "the driver has no drawing target of " + std::to_string(newWidth) + "x" + std::to_string(newHeight);
        return false;
    }
    // The size is recorded only once the framebuffer is complete, so a non-zero width means a
    // usable target.
    width = newWidth;
    height = newHeight;
    // The viewport does not follow the framebuffer's size; without this, drawing would keep the
    // extent set before.
    glViewport(0, 0, width, height);
    return true;
}

// Four bytes a pixel, RGBA, with the bottom row first as OpenGL delivers it. Pixel (x, y) starts
// at (y * width + x) * 4, so in a 3x2 target (1, 1) starts at byte 16 of 24.
std::vector<unsigned char> OffscreenContext::readPixels() const {
    std::vector<unsigned char> pixels(std::size_t(width) * std::size_t(height) * 4);
    if (pixels.empty()) return pixels;
    // Rows have to be packed without gaps to fit the vector: under an alignment of 8, a row 3
    // pixels wide would take 16 bytes instead of 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

}  // namespace PlmxmlHost

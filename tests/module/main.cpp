#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

#ifdef __SANITIZE_ADDRESS__
// Full allocation stacks, so that the two one-time leaks of libraries below can be recognised:
// Qt's offscreen platform keeps its screen, and the geometry reader's Coin database its fields.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() {
    return "leak:QGuiApplicationPrivate::createPlatformIntegration\n"
           "leak:SoDB::init\n";
}
#endif

int main(int argc, char** argv) {
    // Run directly (not through ctest) the program must not reach for a display or a desktop's
    // native file dialog either.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    unsetenv("XDG_CURRENT_DESKTOP");
    unsetenv("QT_QPA_PLATFORMTHEME");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Address-sanitizer defaults for the programs that start Qt and the geometry reader: the runner
// and the plug-in's tests. Full allocation stacks, so that two one-time leaks of libraries below
// can be recognised: Qt's offscreen platform keeps its screen, and the geometry reader's Coin
// database its fields.
#ifdef __SANITIZE_ADDRESS__
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:QGuiApplicationPrivate::createPlatformIntegration\n"
           "leak:SoDB::init\n";
}
#endif

#include "module/znPLMXMLModule.h"

// The library's only exported symbols; everything else is hidden (see znPLMXMLModule.map).
extern "C" {

__attribute__((visibility("default"))) void initPlugin() {
    // Created once, on the first call, under the guarded initialisation of local statics, and
    // destroyed when the library is unloaded.
    static znPLMXMLModule module;
    (void)module;
}

__attribute__((visibility("default"))) const char* getPluginVersion() {
    return "11.1";
}

}  // extern "C"

#pragma once
// For tests that make the VRML parser leak on its own: what it allocates then is not counted by
// the leak check of sanitizer builds.
#if defined(__SANITIZE_ADDRESS__)
#define PLMXML_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLMXML_LEAK_CHECKED 1
#endif
#endif
#ifdef PLMXML_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

/// Leaves allocations from here on, until stopIgnoringLeaks(), out of the leak check.
inline void ignoreLeaks() {
#ifdef PLMXML_LEAK_CHECKED
    __lsan_disable();
#endif
}
inline void stopIgnoringLeaks() {
#ifdef PLMXML_LEAK_CHECKED
    __lsan_enable();
#endif
}

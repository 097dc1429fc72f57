#pragma once
// Host services stay visible to a plug-in built with hidden visibility.
#define ZN_API __attribute__((visibility("default")))

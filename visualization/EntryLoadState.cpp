/*
 * Maps each load state to fixed text with static lifetime, so callers need not free it.
 */
#include "visualization/EntryLoadState.h"

namespace Kelo {
namespace Visualization {

const char* loadStateName(EntryLoadState state) {
    switch (state) {
    case NotLoaded:
        return "NotLoaded";
    case LoadRequested:
        return "LoadRequested";
    case Loaded:
        return "Loaded";
    case UnloadRequested:
        return "UnloadRequested";
    case GeometryNotLoaded:
        return "GeometryNotLoaded";
    case GeometryLoadRequested:
        return "GeometryLoadRequested";
    case GeometryLoaded:
        return "GeometryLoaded";
    case GeometryUnloadRequested:
        return "GeometryUnloadRequested";
    }
    // With no default case above, compilers can warn about an unhandled enumerator; values cast
    // from other integers end here.
    return "";
}

}  // namespace Visualization
}  // namespace Kelo

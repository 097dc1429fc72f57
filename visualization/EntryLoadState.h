#pragma once

namespace Kelo {
namespace Visualization {

/// Load state of a structure entry, built from three bits: 4 = the entry has a geometry file,
/// 2 = the loader has processed it, 1 = a change is requested (a load while bit 2 is clear,
/// an unload while it is set).
enum EntryLoadState : int {
    NotLoaded = 0,
    LoadRequested = 1,
    Loaded = 2,
    UnloadRequested = 3,
    GeometryNotLoaded = 4,
    GeometryLoadRequested = 5,
    GeometryLoaded = 6,
    GeometryUnloadRequested = 7,
};

/// The enumerator's name ("GeometryLoaded"), or "" for a value outside the enumeration.
const char* loadStateName(EntryLoadState state);

}  // namespace Visualization
}  // namespace Kelo

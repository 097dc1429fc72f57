#pragma once
#include "platform/host/HostConfig.h"

/// The host's 3D view widget.
class ZN_API znOSGWidget {
public:
    /// Fits every main view to the scene; counted in showAllMainsCalls().
    static void showAllMains(bool animate);
    static int showAllMainsCalls();
};

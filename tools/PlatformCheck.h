#pragma once
#include <string>

namespace PlmxmlHost {

/// Why the Qt platform that QT_QPA_PLATFORM names (the X11 one when it names none) has no display
/// to show a window on: "DISPLAY is not set" for X11, "WAYLAND_DISPLAY is not set" for Wayland;
/// "" when it has one or needs none (offscreen, minimal, vnc ...). Qt ends the program when its
/// platform cannot start, so the dialog asks before it starts Qt; a display that is set but
/// cannot be reached shows only when Qt tries it.
std::string whyNoDisplay();

}  // namespace PlmxmlHost

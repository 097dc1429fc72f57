#include "tools/PlatformCheck.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace PlmxmlHost {

std::string whyNoDisplay() {
    const QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
    std::string why;
    // Qt tries each platform of a list separated by ';' in turn; one with its display will do.
    for (const QByteArray& platform : (platforms.isEmpty() ? QByteArray("xcb") : platforms).split(';')) {
        const int options = platform.indexOf(':');  // "xcb:option=value"
        const QByteArray name = (options < 0 ? platform : platform.left(options)).trimmed();
        if (name == "xcb" && qEnvironmentVariableIsEmpty("DISPLAY")) {
            if (why.empty()) why = "DISPLAY is not set";
        } else if (name.startsWith("wayland") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
            if (why.empty()) why = "WAYLAND_DISPLAY is not set";
        } else if (!name.isEmpty()) {
            return std::string();
        }
    }
    return why;
}

}  // namespace PlmxmlHost

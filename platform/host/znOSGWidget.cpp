/*
 * Counts the requests to show all main views, without touching any view, until resetWidget zeroes
 * the count.
 */
#include "platform/host/znOSGWidget.h"

#include "platform/host/HostState.h"

namespace {
int& calls() {
    static int count = 0;
    return count;
}
}  // namespace

void znOSGWidget::showAllMains(bool) {
    ++calls();
}
int znOSGWidget::showAllMainsCalls() {
    return calls();
}

void znHostState::resetWidget() {
    calls() = 0;
}

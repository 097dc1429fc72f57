/*
 * Carries named values in a map from sender to receivers and back, and prints counted backtraces.
 * The count is shared by the whole process until resetBacktraces.
 */
#include "platform/host/znMessage.h"

#include "platform/host/HostState.h"

#include <cstdio>
#include <execinfo.h>

namespace {
int& backtraceCalls() {
    static int calls = 0;
    return calls;
}
}  // namespace

znMessage::znMessage(std::uint64_t id) : messageId(id) {}

znMessage::znMessage(std::uint64_t id, const std::string& name, const boost::any& value) : messageId(id) {
    attributes[name] = value;
}

boost::any znMessage::get(const std::string& name) const {
    auto found = attributes.find(name);
    // An empty result can also mean that an empty value was stored under the name.
    return found == attributes.end() ? boost::any() : found->second;
}

void znMessage::set(const std::string& name, const boost::any& value, bool replace) {
    auto found = attributes.find(name);
    if (found == attributes.end())
        attributes.emplace(name, value);
    else if (replace)
        found->second = value;
}

void znMessage::printBT() {
    ++backtraceCalls();
    void* frames[64];
    const int count = backtrace(frames, 64);
    std::fprintf(stderr, "Backtrace:\n");
    // The symbols are written straight to descriptor 2, past the stdio buffer, so the heading must
    // be flushed to come first.
    std::fflush(stderr);
    backtrace_symbols_fd(frames, count, 2);
}

int znMessage::printBTCalls() {
    return backtraceCalls();
}
void znHostState::resetBacktraces() {
    backtraceCalls() = 0;
}

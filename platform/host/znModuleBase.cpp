/*
 * Keeps a list of live modules, which constructor and destructor maintain, and passes each message
 * to them directly within sendMessage. The list holds plain pointers and owns no module.
 */
#include "platform/host/znModuleBase.h"

#include "platform/host/HostState.h"

#include <algorithm>

namespace {
std::vector<znModuleBase*>& registry() {
    static std::vector<znModuleBase*> modules;
    return modules;
}
std::vector<std::uint64_t>& sentIds() {
    static std::vector<std::uint64_t> ids;
    return ids;
}
}  // namespace

znModuleBase::znModuleBase(const QString& name, const QString& text, std::uint64_t messageId, const QIcon&)
    : name(name), text(text), messageId(messageId) {
    registry().push_back(this);
}

znModuleBase::~znModuleBase() {
    auto& modules = registry();
    modules.erase(std::remove(modules.begin(), modules.end(), this), modules.end());
}

QObject* znModuleBase::extension() {
    return nullptr;
}
void znModuleBase::reset() {}
void znModuleBase::update() {}
void znModuleBase::loop() {}
bool znModuleBase::receivedMessage(znMessage&) {
    return false;
}

void znModuleBase::sendMessage(znMessage& message, bool) {
    // Recorded before delivery, so a message sent from within a receiver comes after the one that
    // caused it: sending 1, whose receiver sends 2, records 1, 2.
    sentIds().push_back(message.id());
    // A receiver may send further messages or destroy a module: deliver to the modules registered
    // now that are still registered when their turn comes.
    const std::vector<znModuleBase*> receivers = registry();
    for (znModuleBase* module : receivers) {
        const auto& live = registry();
        // Looked up again for each receiver, as an earlier one may have changed the registry. The
        // answer is ignored, so no receiver can stop the delivery.
        if (std::find(live.begin(), live.end(), module) != live.end()) module->receivedMessage(message);
    }
}

const std::vector<znModuleBase*>& znModuleBase::modules() {
    return registry();
}
const std::vector<std::uint64_t>& znModuleBase::sentMessageIds() {
    return sentIds();
}

// Only the sent ids go; modules stay registered until their own destructors run.
void znHostState::resetMessages() {
    sentIds().clear();
}

#include "visualization/NameTable.h"

#include "xml/cad/CADIdHash.h"

namespace Kelo {
namespace Visualization {

osg::NamePtr NameTable::get(const std::string& text) {
    if ((names.size() + 1) * 2 > table.size()) grow();
    const std::size_t hash = static_cast<std::size_t>(XML::CAD::idHash(text));
    const std::size_t mask = table.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        Slot& slot = table[at];
        if (slot.name == 0) {
            names.push_back(osg::Name::create(text));
            slot = Slot{hash, names.size()};
            return names.back();
        }
        if (slot.hash == hash && names[slot.name - 1]->getText() == text) return names[slot.name - 1];
    }
}

void NameTable::grow() {
    std::vector<Slot> bigger(table.empty() ? 64 : table.size() * 2);
    const std::size_t mask = bigger.size() - 1;
    for (const Slot& slot : table) {
        if (slot.name == 0) continue;
        std::size_t at = slot.hash & mask;
        while (bigger[at].name != 0) at = (at + 1) & mask;
        bigger[at] = slot;
    }
    table.swap(bigger);
}

}  // namespace Visualization
}  // namespace Kelo

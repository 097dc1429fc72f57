/*
 * Interns name texts: the table maps a text's hash to a position in `names`, and the stored name
 * supplies the text for comparison.
 */
#include "visualization/NameTable.h"

namespace Kelo {
namespace Visualization {

// The reference points into a vector: a later call that adds a name can invalidate it.
const osg::NamePtr& NameTable::get(const std::string& text) {
    const std::uint32_t hash = XML::CAD::CADIdTable::hashOf(text);
    const auto textAt = [this](std::uint32_t position) -> const std::string& { return names[position]->getText(); };
    const std::uint32_t found = table.find(text, hash, textAt);
    if (found != XML::CAD::CADIdTable::none) return names[found];
    table.reserveOne();
    names.push_back(osg::Name::create(text));
    table.fileNew(static_cast<std::uint32_t>(names.size() - 1), hash);
    return names.back();
}

}  // namespace Visualization
}  // namespace Kelo

#include "visualization/NameTable.h"

namespace Kelo {
namespace Visualization {

osg::NamePtr NameTable::get(const std::string& text) {
    const auto found = names.find(text);
    if (found != names.end()) return found->second;
    osg::NamePtr name = osg::Name::create(text);
    const std::string_view key = name->getText();
    names.emplace(key, name);
    return name;
}

}  // namespace Visualization
}  // namespace Kelo

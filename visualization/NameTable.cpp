#include "visualization/NameTable.h"

namespace Kelo {
namespace Visualization {

const osg::NamePtr& NameTable::get(const std::string& text) {
    auto found = byText.find(std::string_view(text));
    if (found != byText.end()) return found->second;
    osg::NamePtr name = osg::Name::create(text);
    const std::string_view key(name->getText());
    return byText.emplace(key, std::move(name)).first->second;
}

}  // namespace Visualization
}  // namespace Kelo

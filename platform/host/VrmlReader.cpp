/*
 * Answers every text with a null node and sets `why`.
 */
#include "platform/host/VrmlReader.h"

namespace znHostState {

osg::NodePtr readVrml(const std::string&, std::string& why) {
    why = "not implemented";
    return osg::NodePtr();
}

}  // namespace znHostState

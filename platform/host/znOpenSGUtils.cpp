/*
 * Forwards to znScenegraph, so both classes give the same root.
 */
#include "platform/host/znOpenSGUtils.h"

#include "platform/host/znScenegraph.h"

osg::NodePtr znOpenSGUtils::getRoot() {
    return znScenegraph::getRoot();
}

#pragma once
#include "platform/host/HostConfig.h"
#include "platform/osg/Node.h"

/// The host's scene-graph utilities.
class ZN_API znOpenSGUtils {
public:
    /// The scene root (the same node as znScenegraph::getRoot()).
    static osg::NodePtr getRoot();
};

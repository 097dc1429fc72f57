#pragma once
#include "platform/host/HostConfig.h"
#include "platform/osg/Material.h"
#include "platform/osg/Node.h"

#include <string>

/// The host's material utilities.
class ZN_API znMaterials {
public:
    static void setName(const osg::MaterialPtr& material, const std::string& name, bool unique);
    /// The same with a name object that nodes and other materials may share.
    static void setName(const osg::MaterialPtr& material, const osg::NamePtr& name, bool unique);
    /// The node below `root` whose core is the scene's MaterialPool, or null when there is none.
    static osg::NodePtr findMaterialPool(const osg::NodePtr& root, bool create, bool recursive, int option);
};

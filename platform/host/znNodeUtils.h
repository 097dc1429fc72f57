#pragma once
#include "platform/host/HostConfig.h"
#include "platform/osg/Node.h"

#include <string>

/// The host's node utilities.
class ZN_API znNodeUtils {
public:
    static void setName(const osg::NodePtr& node, const std::string& name, bool unique,
                        const osg::NodePtr& scope = osg::NullFC);
    /// The same with a name object that other nodes may share.
    static void setName(const osg::NodePtr& node, const osg::NamePtr& name, bool unique,
                        const osg::NodePtr& scope = osg::NullFC);
    /// Records `path` as the file the node came from; `extra` is an optional further text.
    static void setFileInfo(const osg::NodePtr& node, const std::string& path, const char* extra);
    /// The recorded file path, or null when the node carries no file info.
    static const std::string* getFileInfo(const osg::NodePtr& node);
    /// Replaces the node's plain Transform core, when its matrix is affine and decomposes, by a
    /// Transform3D reproducing the same matrix, on every node that shares the core; any other node
    /// stays as it is. Answers the node.
    static osg::NodePtr convertTransformToTransform3D(const osg::NodePtr& node);
};

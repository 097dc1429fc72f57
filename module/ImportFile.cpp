#include "module/znPLMXMLModule.h"

#include "platform/host/znImportOptions.h"
#include "platform/host/znLog.h"
#include "platform/host/znNodeUtils.h"
#include "visualization/PLMXMLProductStructure.h"

#include <utility>
#include <vector>

using Kelo::Visualization::PLMXMLProductStructure;

osg::NodePtr znPLMXMLModule::importFile(const char* path) {
    if (!path) return osg::NullFC;

    // Declared in this order so that the options object is released first, then the structure,
    // on every way out, an escaping error included.
    PLMXMLProductStructure structure;
    znImportOptions options("PLMXML", false, true);
    structure.setImportReferencedFiles(options.getImportReferencedFiles());

    if (!structure.load(path)) {
        znLog::error("Couldn't open '%s'!", path);
        return osg::NullFC;
    }
    osg::NodePtr root = structure.build();
    if (!root) return osg::NullFC;

    const unsigned int entryCount = structure.getEntryCount();
    for (unsigned int id = 0; id < entryCount; ++id) structure.loadEntry(id);

    convertTransforms(root);
    znNodeUtils::setFileInfo(root, path, nullptr);
    return root;
}

void znPLMXMLModule::convertTransforms(const osg::NodePtr& node) {
    if (!node) return;
    // Each frame is a node already handed to the host and the index of its next child; the
    // child count is asked again before every child.
    std::vector<std::pair<osg::NodePtr, osg::UInt32>> stack;
    znNodeUtils::convertTransformToTransform3D(node);
    stack.emplace_back(node, 0);
    while (!stack.empty()) {
        auto& top = stack.back();
        if (top.second >= top.first->getNChildren()) {
            stack.pop_back();
            continue;
        }
        osg::NodePtr child = top.first->getChild(top.second++);
        if (!child) continue;
        znNodeUtils::convertTransformToTransform3D(child);
        stack.emplace_back(std::move(child), 0);
    }
}

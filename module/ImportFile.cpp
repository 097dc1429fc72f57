/*
 * Imports one PLM XML document as a detached subtree. The structure is loaded and built into
 * nodes, then each entry is loaded by its id, and only then are transforms converted and the file
 * info set on the root. A null path, a failed load or a null root ends the import with a null
 * node.
 */
#include "module/znPLMXMLModule.h"

#include "platform/host/znImportOptions.h"
#include "platform/host/znLog.h"
#include "platform/host/znNodeUtils.h"
#include "visualization/PLMXMLProductStructure.h"

using Kelo::Visualization::PLMXMLProductStructure;
using Kelo::XML::CAD::describeLoadError;

osg::NodePtr znPLMXMLModule::importFile(const char* path) {
    if (!path) return osg::NullFC;

    // Declared in this order so that the options object is released first, then the structure,
    // on every way out, an escaping error included.
    PLMXMLProductStructure structure;
    znImportOptions options("PLMXML", false, true);
    structure.setImportReferencedFiles(options.getImportReferencedFiles());

    if (!structure.load(path)) {
        znLog::error("Couldn't open '%s'!", path);
        znLog::error("'%s': %s", path, describeLoadError(structure.getLoadError()).c_str());
        return osg::NullFC;
    }
    osg::NodePtr root = structure.build();
    if (!root) return osg::NullFC;

    const unsigned int entryCount = structure.getEntryCount();
    for (unsigned int id = 0; id < entryCount; ++id) structure.loadEntry(id);

    // Comes after the entry loads, so that the walk also meets whatever they put below the root.
    convertTransforms(root);
    znNodeUtils::setFileInfo(root, path, nullptr);
    return root;
}

void znPLMXMLModule::convertTransforms(const osg::NodePtr& node) {
    osg::visitSubtree(node, [](osg::Node& each) { znNodeUtils::convertTransformToTransform3D(osg::NodePtr(&each)); });
}

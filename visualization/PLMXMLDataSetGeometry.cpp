// Geometry named only through data sets: the rendering files of a revision, shown for a part
// (or an occurrence) without representations of its own.
#include "visualization/PLMXMLProductStructure.h"
#include "visualization/PLMXMLWalk.h"

#include "platform/osg/Transform.h"
#include "visualization/DataSetLocation.h"
#include "visualization/NodeEditing.h"
#include "xml/cad/CADDataSet.h"
#include "xml/cad/CADRevision.h"

namespace Kelo {
namespace Visualization {

using namespace XML::CAD;

namespace {

/// The role of the data sets whose files show a revision.
const char* const renderingRole = "IMAN_Rendering";

}  // namespace

const PLMXMLWalk::FileLists& PLMXMLProductStructure::renderingFilesOf(const CADRevision* revision) {
    const auto found = walk->renderingFiles.find(revision);
    if (found != walk->renderingFiles.end()) return found->second;
    PLMXMLWalk::FileLists lists;
    for (const CADRevision::AssociatedDataSet& associated : revision->getAssociatedDataSets()) {
        if (associated.role != renderingRole) continue;
        const CADDataSet* dataSet = document.findDataSet(associated.dataSetRef);
        if (!dataSet) continue;
        // Many revisions may share one data set, or name it many times: its members are looked
        // at once, and each revision keeps a reference to the list.
        auto known = walk->dataSetRenderingFiles.find(dataSet);
        if (known == walk->dataSetRenderingFiles.end()) {
            std::vector<CADExternalFile*> members;
            for (const std::string& member : dataSet->getMemberRefs()) {
                CADExternalFile* file = document.findExternalFile(member);
                if (file && isRenderingFileFormat(file->getFormat()) &&
                    !dataSetFileLocation(file->getLocationRef()).empty())
                    members.push_back(file);
            }
            known = walk->dataSetRenderingFiles.emplace(dataSet, std::move(members)).first;
        }
        if (!known->second.empty()) lists.push_back(&known->second);
    }
    return walk->renderingFiles.emplace(revision, std::move(lists)).first->second;
}

void PLMXMLProductStructure::addDataSetGeometry(const osg::NodePtr& parent, const CADRevision* revision,
                                                StructureEntry* partEntry) {
    if (!revision) return;
    for (const std::vector<CADExternalFile*>* files : renderingFilesOf(revision)) {
        for (CADExternalFile* file : *files) {
            if (!withinPlacementBound("data-set file", file->getId())) return;
            osg::NodePtr node = osg::Node::create();
            const unsigned int id = static_cast<unsigned int>(entries.size());
            StructureEntry* entry = appendEntry(file);
            entry->setNode(node);
            partEntry->addChildId(id);
            markForLoading(entry);
            entry->setGeometryHolder(copyCurrentMaterialNode());

            osg::beginEditCP(node);
            node->setCore(osg::Transform::create());
            walk->nameTable.setName(node, currentName + geometrySuffix);
            osg::endEditCP(node);
            addChild(parent, node);
        }
    }
}

}  // namespace Visualization
}  // namespace Kelo

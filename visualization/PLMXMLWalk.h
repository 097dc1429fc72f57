#pragma once
#include "platform/osg/Matrix.h"
#include "platform/osg/Node.h"
#include "platform/osg/Transform.h"
#include "visualization/NameTable.h"
#include "xml/cad/CADOccurrenceIndex.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Kelo {
namespace XML {
namespace CAD {
class CADDataSet;
class CADExternalFile;
class CADInstance;
class CADOccurrence;
class CADPart;
class CADProductView;
class CADRepresentation;
class CADRevision;
}  // namespace CAD
}  // namespace XML

namespace Visualization {

class StructureEntry;
/// A part whose node is made and whose representations are placed, with the instances it
/// places still to walk; the walk keeps these on a stack instead of recursing.
struct PartVisit {
    osg::NodePtr parent;  ///< receives the part node once everything below it exists
    osg::NodePtr partNode;
    StructureEntry* partEntry;
    std::string partName;
    XML::CAD::CADPart* part;
    std::size_t nextInstance;
    osg::NodePtr enclosingMaterialNode;  ///< restored when the placing instance is left
};

/// One occurrence on the way down from a root occurrence, its child occurrences still to walk.
struct OccurrenceVisit {
    XML::CAD::CADOccurrence* occurrence;
    osg::NodePtr parent;  ///< receives the part node once everything below it exists
    osg::NodePtr partNode;
    StructureEntry* partEntry;
    std::string label;
    osg::Matrix absolute;  ///< where the occurrence lies in the view, parents' transforms applied
    std::vector<XML::CAD::CADOccurrence*> children;
    std::size_t nextChild;
    osg::NodePtr enclosingMaterialNode;
};

/// The tables and the state of one walk over a document: made at the start of build() and
/// gone when it returns, so nothing that only the walk reads outlives it.
struct PLMXMLWalk {
    /// Every name the import gives a node or material, each distinct text stored once.
    NameTable nameTable;
    /// The instances of the structure's instance path, for the cycle test.
    std::vector<const XML::CAD::CADInstance*> instancesOnPath;
    /// The occurrence index's key of each step's path: the path down to that instance.
    std::vector<XML::CAD::CADOccurrenceIndex::PathKey> instancePathKeys;
    /// The view whose occurrences override the instances': the active one when a product
    /// definition is built, none otherwise.
    const XML::CAD::CADProductView* occurrenceView = nullptr;
    /// The parts being walked, outermost first.
    std::vector<PartVisit> openParts;
    /// Instances, occurrences, representations (compound ones expanded included) and data-set
    /// files placed so far by this import.
    unsigned int placements = 0;
    bool depthReported = false;
    bool placementsReported = false;

    /// True while building a document that names no roots: data-set geometry is shown.
    bool dataSetGeometry = false;
    /// The occurrences from the root occurrence down to the one being walked.
    std::vector<OccurrenceVisit> occurrencePath;
    /// The loadable rendering files of each data set met, and for each revision met the lists of
    /// its rendering data sets that hold any, in order: a revision that names one data set many
    /// times costs a reference each time, not a copy of the files.
    using FileLists = std::vector<const std::vector<XML::CAD::CADExternalFile*>*>;
    std::unordered_map<const XML::CAD::CADDataSet*, std::vector<XML::CAD::CADExternalFile*>> dataSetRenderingFiles;
    std::unordered_map<const XML::CAD::CADRevision*, FileLists> renderingFiles;
};

}  // namespace Visualization
}  // namespace Kelo

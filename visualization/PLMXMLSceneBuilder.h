#pragma once
#include "platform/osg/Material.h"
#include "platform/osg/Node.h"
#include "platform/osg/Transform.h"
#include "visualization/NameTable.h"
#include "visualization/Placement.h"
#include "visualization/TransformCoreCache.h"

#include <unordered_set>
#include <vector>

namespace Kelo {
namespace Visualization {

class PLMXMLProductStructure;
class StructureEntry;

/// Makes the scene and the entries of one import from a walk's placements: the root named after
/// the file, a node per group, transform nodes (cores shared per reference text), material nodes
/// beside the part nodes, part nodes with their entries, and the nodes and entries of their
/// representations, those of a loadable file marked for loading. Keeps the placements entered
/// and not yet left, nothing more.
class PLMXMLSceneBuilder : public PlacementSink {
public:
    explicit PLMXMLSceneBuilder(PLMXMLProductStructure& structure);
    PLMXMLSceneBuilder(const PLMXMLSceneBuilder&) = delete;
    PLMXMLSceneBuilder& operator=(const PLMXMLSceneBuilder&) = delete;

    const osg::NodePtr& getRoot() const { return root; }

    void rootEntry(XML::CAD::CADBase* element) override;
    void enterGroup() override;
    void leaveGroup() override;
    void enterPlacement(const Placement& placement) override;
    void leavePlacement() override;
    void placeGeometry(const GeometryPlacement& geometry) override;

private:
    /// A placement entered and not yet left: the node its part node joins once everything below
    /// it exists, the part node and its entry (none for a placement without a part), and the
    /// material node in force around it, in force again once it is left.
    struct OpenPlacement {
        osg::NodePtr parent;
        osg::NodePtr partNode;
        StructureEntry* entry;
        osg::NodePtr enclosingMaterialNode;
    };

    /// The Transform core shared by every placement whose transform reference is this text,
    /// made from its element at the text's first use.
    const osg::TransformPtr& sharedTransformCore(const std::string& reference,
                                                 const XML::CAD::CADTransform* transform);
    /// Adds a material node (never a parent) beside the part node and makes it the current one.
    void addMaterialNode(const osg::NodePtr& parent, const XML::CAD::CADMaterial* material);
    /// Fills a SimpleMaterial from a Material element (nothing for none); a colour list of other
    /// than three numbers gives the channel's default.
    static void fillMaterial(const XML::CAD::CADMaterial* material, const osg::SimpleMaterialPtr& simpleMaterial);
    /// Whether the element names a file to load: a data-set file, or a representation with a
    /// location in a format a loader reads; one in another format is named in a host log line once.
    bool isLoadable(const XML::CAD::CADBase* element);
    /// A copy of the current material node to hold an entry's geometry; null without one.
    osg::NodePtr copyCurrentMaterialNode() const;

    PLMXMLProductStructure& structure;
    osg::NodePtr root;
    StructureEntry* rootEntryRecord = nullptr;
    osg::NodePtr groupNode;
    std::vector<OpenPlacement> open;
    /// Material node of the nearest enclosing placement with a material; null when none.
    osg::NodePtr currentMaterialNode;
    /// Every name the import gives a node or material, each distinct text stored once.
    NameTable names;
    /// Transform core per transform reference text ("#" included).
    TransformCoreCache transformCache;
    /// The representations named so far for a format no loader reads.
    std::unordered_set<const XML::CAD::CADBase*> unreadFormatsReported;
};

}  // namespace Visualization
}  // namespace Kelo

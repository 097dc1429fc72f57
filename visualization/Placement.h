#pragma once
#include "platform/osg/Matrix.h"

#include <string>

namespace Kelo {
namespace XML {
namespace CAD {
class CADBase;
class CADMaterial;
class CADTransform;
}  // namespace CAD
}  // namespace XML

namespace Visualization {

/// Where a placement lies: nowhere of its own, under a core shared by every placement that names
/// the same transform reference text, or under a matrix of its own.
enum class PlacementTransform { None, Shared, Own };

/// One thing a walk places: an instance (or the occurrence that stands for one) with its transform,
/// its material and the part that it shows. The texts and elements belong to the document.
struct Placement {
    PlacementTransform transform = PlacementTransform::None;
    /// Shared: the reference text, and the element it names (null: the identity).
    const std::string* transformRef = nullptr;
    const XML::CAD::CADTransform* transformElement = nullptr;
    /// Own: the matrix, local to the placement above.
    const osg::Matrix* matrix = nullptr;
    /// The name of the transform node; null leaves it unnamed.
    const std::string* transformName = nullptr;

    /// The material reference that gives the placement a material node of its own (null: none),
    /// and the Material element it names (null: the defaults).
    const std::string* materialRef = nullptr;
    const XML::CAD::CADMaterial* material = nullptr;

    /// The element that the placement's entry stands for (a part, or the occurrence that shows
    /// it), and the name of its node; without one nothing is placed below the transform and the
    /// material, and the placement is left at once.
    XML::CAD::CADBase* entryElement = nullptr;
    const std::string* label = nullptr;
};

/// What a geometry placement makes: nothing beyond its transform node, an entry of its own, or
/// the entry of the placement it belongs to (a solid part's, which then stands for it).
enum class GeometryEntry { None, Own, PlacementEntry };

/// A representation, or a data-set file, of the placement entered last.
struct GeometryPlacement {
    /// The representation or the data-set file.
    XML::CAD::CADBase* element = nullptr;
    /// The representation's transform reference text (null: none), and the element it names.
    const std::string* transformRef = nullptr;
    const XML::CAD::CADTransform* transformElement = nullptr;
    GeometryEntry entry = GeometryEntry::None;
    /// Own: the name of its node; PlacementEntry: the name given to the node that carries it.
    const std::string* name = nullptr;
};

/// Receives a walk over a document as events, in the order of the walk: a visitor that keeps
/// what the current path needs, nothing more.
class PlacementSink {
public:
    virtual ~PlacementSink() = default;
    /// The element that the root entry stands for; at most once, before the first group.
    virtual void rootEntry(XML::CAD::CADBase* element) = 0;
    /// An unnamed group below the root (an instance graph, a product view) and its end.
    virtual void enterGroup() = 0;
    virtual void leaveGroup() = 0;
    /// A placement, then what is placed inside it, then leavePlacement.
    virtual void enterPlacement(const Placement& placement) = 0;
    virtual void leavePlacement() = 0;
    /// A representation or data-set file of the placement entered last, in order.
    virtual void placeGeometry(const GeometryPlacement& geometry) = 0;
};

}  // namespace Visualization
}  // namespace Kelo

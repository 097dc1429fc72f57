#pragma once
#include "platform/osg/Node.h"
#include "visualization/EntryLoadState.h"

#include <string>
#include <vector>

namespace Kelo {
namespace XML {
namespace CAD {
class CADBase;
}
}  // namespace XML

namespace Visualization {

/// One document element that received a scene node: the node, the holder that receives its
/// loaded geometry, its child entries, its load state and the client's flags.
class StructureEntry {
public:
    explicit StructureEntry(XML::CAD::CADBase* element = nullptr);
    StructureEntry(const StructureEntry&) = delete;
    StructureEntry& operator=(const StructureEntry&) = delete;

    XML::CAD::CADBase* getElement() const { return element; }
    void setElement(XML::CAD::CADBase* value) { element = value; }
    const osg::NodePtr& getNode() const { return node; }
    void setNode(const osg::NodePtr& value) { node = value; }
    const osg::NodePtr& getGeometryHolder() const { return geometryHolder; }
    void setGeometryHolder(const osg::NodePtr& value) { geometryHolder = value; }

    void addChildId(unsigned int id);
    unsigned int getChildCount() const { return static_cast<unsigned int>(childIds.size()); }
    /// The id at `childNum`; throws std::runtime_error "childNum is out of range" past the end.
    unsigned int getChildId(unsigned int childNum) const;

    EntryLoadState getLoadState() const { return loadState; }
    void setLoadState(EntryLoadState value) { loadState = value; }

    bool isMarked() const { return marked; }
    void setMarked(bool value) { marked = value; }
    bool isActive() const { return active; }
    void setActive(bool value) { active = value; }
    bool getSpareFlag() const { return spareFlag; }
    void setSpareFlag(bool value) { spareFlag = value; }

    /// Switches the loaded geometry (the node's first child) on or off; only an entry in
    /// GeometryLoaded has geometry to switch.
    void activateGeometry(bool value);
    /// Ends a load attempt: active again, its geometry shown, no longer marked.
    void finishLoad();

    /// The element's user values as one line of XML-shaped text; "" without element or user data.
    std::string getUserDataText() const;

private:
    XML::CAD::CADBase* element;
    osg::NodePtr node;
    osg::NodePtr geometryHolder;
    /// The child ids in creation order.
    std::vector<unsigned int> childIds;
    EntryLoadState loadState = NotLoaded;
    bool marked = false;
    bool active = true;
    bool spareFlag = false;
};

}  // namespace Visualization
}  // namespace Kelo

#pragma once
#include "platform/osg/Node.h"
#include "visualization/GeometryFileCache.h"
#include "visualization/StructureEntry.h"

#include <deque>
#include <string>
#include <vector>

namespace Kelo {
namespace Visualization {

/// A product structure built from one CAD file: entries addressed by id (the position in the
/// entry list, 0 being the root), the geometry cache of one import, and the query and edit
/// interface on the built tree. Reading, building and loading geometry depend on the file format
/// and are left to a derived class.
class CADProductStructure {
public:
    CADProductStructure() = default;
    CADProductStructure(const CADProductStructure&) = delete;
    CADProductStructure& operator=(const CADProductStructure&) = delete;
    /// Drops the cached geometry references one at a time, then releases the entries in id order.
    virtual ~CADProductStructure();

    virtual osg::NodePtr build() = 0;
    virtual bool load(const std::string& path) = 0;

    virtual unsigned int getChildCount(unsigned int id);
    virtual unsigned int getChildId(unsigned int id, unsigned int childNum);
    virtual std::string getName(unsigned int id);
    /// Requests a load of the entry and, depth first, of every entry below it.
    virtual void requestLoad(unsigned int id);
    /// Requests an unload of the entry and, depth first, of every entry below it.
    virtual void requestUnload(unsigned int id);
    virtual void setMarked(unsigned int id, bool value);
    virtual bool isMarked(unsigned int id);
    /// Sets the flag and switches the entry's loaded geometry with it.
    virtual void setActive(unsigned int id, bool value);
    virtual bool isActive(unsigned int id);
    /// Stores the flag; getSpareFlag answers it.
    virtual void setSpareFlag(unsigned int id, bool value);
    virtual bool getSpareFlag(unsigned int id);
    virtual std::string getUserDataText(unsigned int id);
    /// True exactly when an entry has this id; never throws.
    virtual bool isValidId(unsigned int id);
    virtual void setTranslation(unsigned int id, float x, float y, float z);
    virtual std::vector<float> getTranslation(unsigned int id);
    /// Stores the rotation about the axis (any length; none below 1e-6) by the angle in radians.
    virtual void setRotation(unsigned int id, float axisX, float axisY, float axisZ, float angle);
    /// Axis (unit length) and angle in radians; (0, 0, 1, 0) for no rotation.
    virtual std::vector<float> getRotation(unsigned int id);
    virtual void setScale(unsigned int id, float x, float y, float z);
    virtual std::vector<float> getScale(unsigned int id);

    /// Loads the pending geometry of one entry.
    virtual void loadEntryGeometry(StructureEntry* entry) = 0;

    /// Throws std::runtime_error "No node with Id: <id>" when no entry has the id.
    void checkId(unsigned int id) const;
    unsigned int getEntryCount() const { return static_cast<unsigned int>(entries.size()); }
    void loadEntry(unsigned int id);
    void setImportReferencedFiles(bool value) { importReferencedFiles = value; }

protected:
    /// A new entry for the element at the end of the entry list (its id is the count before).
    StructureEntry* appendEntry(XML::CAD::CADBase* element);

    std::string filePath;
    /// The entries by id; the records themselves live in entryRecords.
    std::vector<StructureEntry*> entries;
    /// Each geometry file met by this import, loaded or not; the references keep loaded nodes alive.
    GeometryFileCache geometryCache;
    bool importReferencedFiles = true;

private:
    /// The records of the entries, in id order, side by side: a record never moves once made, and
    /// a block of them is one allocation.
    std::deque<StructureEntry> entryRecords;

    /// The entry with this id, after the id check; a slot without a record counts as no entry.
    StructureEntry& entryFor(unsigned int id) const;
    /// Applies `remap` to the load state of the entry and of every entry below it, parents first.
    void remapSubtree(unsigned int id, EntryLoadState (*remap)(EntryLoadState));
};

}  // namespace Visualization
}  // namespace Kelo

#include "visualization/CADProductStructure.h"

#include "platform/osg/Transform.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Kelo {
namespace Visualization {

namespace {

/// A requested load: bit 1 becomes the inverse of bit 2 ("loaded"); other values stay.
EntryLoadState requestedLoad(EntryLoadState state) {
    switch (state) {
    case NotLoaded:
        return LoadRequested;
    case UnloadRequested:
        return Loaded;
    case GeometryNotLoaded:
        return GeometryLoadRequested;
    case GeometryUnloadRequested:
        return GeometryLoaded;
    default:
        return state;
    }
}

/// A requested unload: bit 1 becomes equal to bit 2; other values stay.
EntryLoadState requestedUnload(EntryLoadState state) {
    switch (state) {
    case LoadRequested:
        return NotLoaded;
    case Loaded:
        return UnloadRequested;
    case GeometryLoadRequested:
        return GeometryNotLoaded;
    case GeometryLoaded:
        return GeometryUnloadRequested;
    default:
        return state;
    }
}

/// The entry's component-transform core, or null when its node has none (a plain Transform
/// core included); cores of types derived from ComponentTransform count as one.
osg::ComponentTransformPtr componentTransformOf(const StructureEntry& entry) {
    const osg::NodePtr& node = entry.getNode();
    if (!node) return osg::ComponentTransformPtr();
    const osg::NodeCorePtr& core = node->getCore();
    if (!core || !core->getType().isDerivedFrom(osg::ComponentTransform::getClassType()))
        return osg::ComponentTransformPtr();
    return osg::ComponentTransformPtr::dcast(core);
}

std::vector<float> components(const osg::Vec3f& v) {
    return {v.x(), v.y(), v.z()};
}

}  // namespace

CADProductStructure::~CADProductStructure() {
    // Each cached node loses its counted reference before any entry goes.
    geometryCache.clear();
    entryRecords.clear();
}

StructureEntry* CADProductStructure::appendEntry(XML::CAD::CADBase* element) {
    StructureEntry& entry = entryRecords.emplace_back(element);
    try {
        entries.push_back(&entry);
    } catch (...) {
        entryRecords.pop_back();  // no id without its record, no record without its id
        throw;
    }
    return &entry;
}

void CADProductStructure::checkId(unsigned int id) const {
    if (id >= entries.size()) throw std::runtime_error("No node with Id: " + std::to_string(id));
}

StructureEntry& CADProductStructure::entryFor(unsigned int id) const {
    checkId(id);
    // A slot without a record has no node either.
    if (!entries[id]) throw std::runtime_error("No node with Id: " + std::to_string(id));
    return *entries[id];
}

void CADProductStructure::loadEntry(unsigned int id) {
    checkId(id);
    loadEntryGeometry(entries[id]);
}

void CADProductStructure::remapSubtree(unsigned int id, EntryLoadState (*remap)(EntryLoadState)) {
    // Depth first, parents before children, children in list order: the order of a recursive
    // walk, without its stack depth. Every id is checked when its turn comes, so entries remapped
    // before a bad child id stay remapped.
    std::vector<unsigned int> pending{id};
    std::vector<bool> seen;
    std::size_t visits = 0;
    while (!pending.empty()) {
        const unsigned int current = pending.back();
        pending.pop_back();
        StructureEntry& entry = entryFor(current);
        if (!seen.empty()) {
            if (seen[current]) continue;
            seen[current] = true;
        } else if (++visits > entries.size()) {
            // More visits than entries: the child lists share entries or loop. The remaps are
            // idempotent, so walking again with each entry taken once gives the same states.
            seen.assign(entries.size(), false);
            pending.assign(1, id);
            continue;
        }
        entry.setLoadState(remap(entry.getLoadState()));
        for (unsigned int i = entry.getChildCount(); i > 0; --i) pending.push_back(entry.getChildId(i - 1));
    }
}

unsigned int CADProductStructure::getChildCount(unsigned int id) {
    return entryFor(id).getChildCount();
}

unsigned int CADProductStructure::getChildId(unsigned int id, unsigned int childNum) {
    return entryFor(id).getChildId(childNum);
}

std::string CADProductStructure::getName(unsigned int id) {
    const char* name = osg::getName(entryFor(id).getNode());
    return name ? std::string(name) : std::string();
}

void CADProductStructure::requestLoad(unsigned int id) {
    remapSubtree(id, requestedLoad);
}

void CADProductStructure::requestUnload(unsigned int id) {
    remapSubtree(id, requestedUnload);
}

void CADProductStructure::setMarked(unsigned int id, bool value) {
    entryFor(id).setMarked(value);
}

bool CADProductStructure::isMarked(unsigned int id) {
    return entryFor(id).isMarked();
}

void CADProductStructure::setActive(unsigned int id, bool value) {
    StructureEntry& entry = entryFor(id);
    entry.setActive(value);
    entry.activateGeometry(value);
}

bool CADProductStructure::isActive(unsigned int id) {
    return entryFor(id).isActive();
}

void CADProductStructure::setSpareFlag(unsigned int id, bool value) {
    entryFor(id).setSpareFlag(value);
}

bool CADProductStructure::getSpareFlag(unsigned int id) {
    return entryFor(id).getSpareFlag();
}

std::string CADProductStructure::getUserDataText(unsigned int id) {
    return entryFor(id).getUserDataText();
}

bool CADProductStructure::isValidId(unsigned int id) {
    return id < entries.size();
}

void CADProductStructure::setTranslation(unsigned int id, float x, float y, float z) {
    osg::ComponentTransformPtr core = componentTransformOf(entryFor(id));
    if (!core) return;
    osg::beginEditCP(core, osg::AllFields);
    core->setTranslation(osg::Vec3f(x, y, z));
    osg::endEditCP(core, osg::AllFields);
}

std::vector<float> CADProductStructure::getTranslation(unsigned int id) {
    osg::ComponentTransformPtr core = componentTransformOf(entryFor(id));
    return core ? components(core->getTranslation()) : std::vector<float>();
}

void CADProductStructure::setRotation(unsigned int id, float axisX, float axisY, float axisZ, float angle) {
    osg::ComponentTransformPtr core = componentTransformOf(entryFor(id));
    if (!core) return;
    // The axis need not be of unit length: dividing the half angle's sine by the length
    // normalises it. No axis at all gives no rotation, whatever the angle.
    osg::Quaternion rotation;
    const float length = std::sqrt(axisX * axisX + axisY * axisY + axisZ * axisZ);
    if (length > 1e-6f) {
        const float half = angle * 0.5f;
        const float s = std::sin(half) / length;
        rotation = osg::Quaternion(axisX * s, axisY * s, axisZ * s, std::cos(half));
    }
    osg::beginEditCP(core, osg::AllFields);
    core->setRotation(rotation);
    osg::endEditCP(core, osg::AllFields);
}

std::vector<float> CADProductStructure::getRotation(unsigned int id) {
    osg::ComponentTransformPtr core = componentTransformOf(entryFor(id));
    if (!core) return std::vector<float>();
    const osg::Quaternion& q = core->getRotation();
    const float length = std::sqrt(q.x() * q.x() + q.y() * q.y() + q.z() * q.z());
    if (!(length > 1e-6f)) return {0.f, 0.f, 1.f, 0.f};
    const float inverse = 1.f / length;
    // Rounding can leave the scalar part of a unit quaternion just above 1; the angle is then 0.
    const float w = std::clamp(q.w(), -1.f, 1.f);
    return {q.x() * inverse, q.y() * inverse, q.z() * inverse, 2.f * std::acos(w)};
}

void CADProductStructure::setScale(unsigned int id, float x, float y, float z) {
    osg::ComponentTransformPtr core = componentTransformOf(entryFor(id));
    if (!core) return;
    osg::beginEditCP(core, osg::AllFields);
    core->setScale(osg::Vec3f(x, y, z));
    osg::endEditCP(core, osg::AllFields);
}

std::vector<float> CADProductStructure::getScale(unsigned int id) {
    osg::ComponentTransformPtr core = componentTransformOf(entryFor(id));
    return core ? components(core->getScale()) : std::vector<float>();
}

}  // namespace Visualization
}  // namespace Kelo

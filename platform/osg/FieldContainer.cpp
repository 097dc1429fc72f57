/*
 * Provides run-time type tests, the log of edit-bracket misuse and the copying step behind
 * deepCloneTree. Type tests and share tests both climb the parent chain until it ends at the null
 * parent of FieldContainer. Copying alternates between the clone context and each container's
 * deepCopy, which hands its own references back to the context.
 */
#include "platform/osg/FieldContainer.h"

#include <cstdio>

namespace osg {

namespace {

// Never destroyed: containers the host keeps until exit may still report as they go, after
// every static of this library is gone.
std::vector<std::string>& faults() {
    static auto* lines = new std::vector<std::string>;
    return *lines;
}

#ifdef PLMXML_EDIT_CHECKS
// Called from destructors too, while an error unwinds: it must not throw, out of memory included.
void reportFault(const char* before, const char* typeName, const char* after) noexcept {
    std::fprintf(stderr, "osg: %s%s%s\n", before, typeName, after);
    try {
        faults().push_back(std::string(before) + typeName + after);
    } catch (...) {
    }
}
#endif

}  // namespace

bool FieldContainerType::isDerivedFrom(const FieldContainerType& other) const {
    // Compares addresses, which works because each getClassType hands out one static object per
    // type.
    for (const FieldContainerType* type = this; type; type = type->parent)
        if (type == &other) return true;
    return false;
}

const FieldContainerType& FieldContainer::getClassType() {
    static const FieldContainerType type("FieldContainer", nullptr);
    return type;
}

FieldContainer::~FieldContainer() {
#ifdef PLMXML_EDIT_CHECKS
    if (editDepth != 0) reportFault("", getType().getCName(), " destroyed while being edited");
#endif
}

void FieldContainer::reportUnbalancedEnd() const {
#ifdef PLMXML_EDIT_CHECKS
    reportFault("endEditCP without beginEditCP on ", getType().getCName(), "");
#endif
}

void FieldContainer::reportOutsideEdit() const {
#ifdef PLMXML_EDIT_CHECKS
    // Only records the fault: the setter that called checkEditing still makes its change.
    reportFault("", getType().getCName(), " changed outside an edit bracket");
#endif
}

FieldContainerPtr FieldContainer::deepCopy(CloneContext&) const {
    // A type that does not override this clones to a null handle.
    return FieldContainerPtr();
}

const std::vector<std::string>& editFaults() {
    return faults();
}
void clearEditFaults() {
    faults().clear();
}

FieldContainerPtr CloneContext::cloneContainer(const FieldContainer* original, bool remember) {
    if (!original) return FieldContainerPtr();
    // Tested before the lookup, so shared containers never enter `copies`; the clone just gains
    // another handle on the original.
    if (shares(original->getType())) return FieldContainerPtr(const_cast<FieldContainer*>(original));
    if (!remember) return original->deepCopy(*this);
    auto found = copies.find(original);
    if (found != copies.end()) return found->second;
    FieldContainerPtr copy = original->deepCopy(*this);
    // Recorded only after deepCopy returns, so references between containers must not form a
    // cycle. Two geometries with one material get one copy: the first clone stores it here, the
    // second finds it above.
    copies.emplace(original, copy);
    return copy;
}

// Matches by name at every level: with "Material" in the list, a SimpleMaterial is shared too,
// since its parent matches.
bool CloneContext::shares(const FieldContainerType& type) const {
    for (const FieldContainerType* t = &type; t; t = t->getParent())
        for (const std::string& name : shareTypes)
            if (name == t->getCName()) return true;
    return false;
}

}  // namespace osg

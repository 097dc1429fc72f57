#pragma once
#include "platform/osg/Config.h"

#include <cstddef>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace osg {

/// The run-time type of a container; a type knows its parent, so a derived type is recognised.
class OSG_API FieldContainerType {
public:
    FieldContainerType(const char* name, const FieldContainerType* parent) : name(name), parent(parent) {}

    const char* getCName() const { return name; }
    const FieldContainerType* getParent() const { return parent; }
    /// True for this type itself and for every type derived from `other`.
    bool isDerivedFrom(const FieldContainerType& other) const;

private:
    const char* name;
    const FieldContainerType* parent;
};

class CloneContext;
template <class T>
class FCPtr;

/// Base of nodes, cores and materials: counted by the handles that point at it, with an edit
/// depth that catches changes made outside beginEditCP/endEditCP.
class OSG_API FieldContainer {
public:
    FieldContainer() = default;
    FieldContainer(const FieldContainer&) = delete;
    FieldContainer& operator=(const FieldContainer&) = delete;
    virtual ~FieldContainer();

    static const FieldContainerType& getClassType();
    virtual const FieldContainerType& getType() const { return getClassType(); }

    void addRef() const { ++refCount; }
    void subRef() const {
        if (--refCount == 0) delete this;
    }
    int getRefCount() const { return refCount; }

    void beginEdit(BitVector) { ++editDepth; }
    void endEdit(BitVector) {
        if (editDepth == 0)
            reportUnbalancedEnd();
        else
            --editDepth;
    }
    int getEditDepth() const { return editDepth; }

    /// A copy of this container for deepCloneTree; referenced containers go through `context`.
    virtual FCPtr<FieldContainer> deepCopy(CloneContext& context) const;

protected:
    /// Reports a change to this container made outside an edit bracket.
    void checkEditing() const {
        if (editDepth == 0) reportOutsideEdit();
    }

private:
    void reportUnbalancedEnd() const;
    void reportOutsideEdit() const;

    mutable int refCount = 0;
    int editDepth = 0;
};

/// A counted handle: the container lives while a handle points at it; a default handle is null.
template <class T>
class FCPtr {
public:
    FCPtr() = default;
    FCPtr(std::nullptr_t) {}
    explicit FCPtr(T* object) : object(object) {
        if (object) object->addRef();
    }
    /// From a handle of a derived type only, so overloads on handle types stay apart.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    FCPtr(const FCPtr<U>& other) : FCPtr(other.get()) {}
    FCPtr(const FCPtr& other) : FCPtr(other.object) {}
    FCPtr(FCPtr&& other) noexcept : object(other.object) { other.object = nullptr; }
    ~FCPtr() {
        if (object) object->subRef();
    }
    FCPtr& operator=(FCPtr other) noexcept {
        std::swap(object, other.object);
        return *this;
    }

    /// The handle cast to a derived type; null when the container is not of that type.
    template <class U>
    static FCPtr dcast(const FCPtr<U>& other) {
        return FCPtr(dynamic_cast<T*>(other.get()));
    }

    T* get() const { return object; }
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
    explicit operator bool() const { return object != nullptr; }
    template <class U>
    bool operator==(const FCPtr<U>& other) const {
        return object == other.get();
    }
    template <class U>
    bool operator!=(const FCPtr<U>& other) const {
        return object != other.get();
    }
    bool operator==(std::nullptr_t) const { return object == nullptr; }
    bool operator!=(std::nullptr_t) const { return object != nullptr; }

private:
    T* object = nullptr;
};

using FieldContainerPtr = FCPtr<FieldContainer>;

/// The null handle, comparable with and assignable to every handle type.
constexpr std::nullptr_t NullFC = nullptr;

/// A counted reference kept apart from the scene, e.g. by a cache; it holds the handle's container alive.
template <class P>
class RefPtr {
public:
    RefPtr() = default;
    explicit RefPtr(const P& handle) : handle(handle) {}
    const P& get() const { return handle; }
    operator const P&() const { return handle; }
    void set(const P& value) { handle = value; }

private:
    P handle;
};

constexpr BitVector AllFields = ~BitVector(0);

template <class P>
void beginEditCP(const P& container, BitVector mask = AllFields) {
    if (container) container->beginEdit(mask);
}
template <class P>
void endEditCP(const P& container, BitVector mask = AllFields) {
    if (container) container->endEdit(mask);
}

/// Every misuse of edit brackets seen so far (unbalanced end, change outside an edit, container
/// destroyed while being edited), one line each; also written to standard error.
OSG_API const std::vector<std::string>& editFaults();
OSG_API void clearEditFaults();

/// Carries the share list and the copies made so far through one deepCloneTree call, so a
/// container met twice is copied once.
class OSG_API CloneContext {
public:
    explicit CloneContext(std::vector<std::string> shareTypes) : shareTypes(std::move(shareTypes)) {}

    /// The copy of `original` for the clone: the same object when its type is shared, else a deep copy.
    template <class T>
    FCPtr<T> clone(const FCPtr<T>& original) {
        return FCPtr<T>::dcast(cloneContainer(original.get()));
    }
    /// The same for a container that the tree reaches only once (a node: it has one parent), so
    /// its copy need not be remembered.
    template <class T>
    FCPtr<T> cloneOnce(const FCPtr<T>& original) {
        return FCPtr<T>::dcast(cloneContainer(original.get(), false));
    }

private:
    FieldContainerPtr cloneContainer(const FieldContainer* original, bool remember = true);
    bool shares(const FieldContainerType& type) const;

    std::vector<std::string> shareTypes;
    /// The copies made so far, by original.
    std::unordered_map<const FieldContainer*, FieldContainerPtr> copies;
};

}  // namespace osg

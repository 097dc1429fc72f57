#pragma once

#include <cstddef>
#include <string>
#include <vector>

class TiXmlElement;
class TiXmlNode;

namespace Kelo {
namespace XML {
namespace CAD {

class CADDocument;
class CADProductDef;
class CADInstanceGraph;
class CADProductView;
class CADOccurrence;
class CADInstance;
class CADPart;
class CADRepresentation;
class CADCompoundRef;
class CADTransform;
class CADMaterial;
class CADUserData;
class CADUserValue;
class CADUserList;
class CADUserListItem;
class CADXmlStream;
class CADRevision;
class CADDataSet;
class CADExternalFile;

/// One element object of a loaded document. It owns the element objects created while it was
/// read (its children) and refers to other elements only by reference strings.
class CADBase {
public:
    /// Makes the topmost element of a document (a product definition); it has no parent.
    explicit CADBase(CADDocument* document);
    /// Makes a child of `parent`: same document, appended to the parent's children.
    explicit CADBase(CADBase* parent);
    CADBase(const CADBase&) = delete;
    CADBase& operator=(const CADBase&) = delete;
    /// Destroys the children in creation order.
    virtual ~CADBase();

    /// Reads "id" and "name", then the class's own attributes, then every "UserData" child;
    /// the last one becomes the user data.
    virtual void read(const TiXmlElement* element);
    /// Reads the attributes this class knows beyond "id" and "name"; the base knows none.
    virtual void readAttributes(const TiXmlElement* element);

    const std::string& getId() const { return id; }
    const std::string& getName() const { return name; }
    void setId(const std::string& value) { id = value; }
    CADUserData* getUserData() const { return userData; }
    CADBase* getParent() const { return parent; }
    CADDocument* getDocument() const { return document; }
    const std::vector<CADBase*>& getChildren() const { return children; }
    /// The product definition at the top of this element's parent chain, or null.
    CADProductDef* getProductDef() const;
    /// The id an id-less element receives: the parent's current id, then `suffix`, then a
    /// text unique to this object within the run.
    std::string generatedId(const char* suffix) const;

protected:
    // The factory family: each takes one child XML element of the element being read and
    // answers the new child object, read and registered, or null when the element's name
    // does not belong to the factory. An element without id gets a generated one. The
    // factories of the elements the stream opens take the stream and the start tag it has just
    // opened, and read the element up to its end tag.
    CADInstance* createInstance(const TiXmlElement* element);
    CADPart* createPart(const TiXmlElement* element);
    CADTransform* createTransform(const TiXmlElement* element);
    CADRepresentation* createRepresentation(const TiXmlElement* element);
    CADCompoundRef* createCompoundRep(const TiXmlElement* element);
    CADUserData* createUserData(const TiXmlElement* element);
    CADUserValue* createUserValue(const TiXmlElement* element);
    CADUserList* createUserList(const TiXmlElement* element);
    CADUserListItem* createUserListItem(const TiXmlElement* element);
    CADInstanceGraph* createInstanceGraph(CADXmlStream& stream, const TiXmlElement* startTag);
    CADMaterial* createMaterial(const TiXmlElement* element);
    /// A view outside a product definition is not registered: it is never the active view.
    CADProductView* createProductView(CADXmlStream& stream, const TiXmlElement* startTag);
    CADOccurrence* createOccurrence(const TiXmlElement* element);
    /// Takes any element whose name ends in "Revision" ("ProductRevision", "DesignRevision" ...).
    CADRevision* createRevision(const TiXmlElement* element);
    CADDataSet* createDataSet(const TiXmlElement* element);
    CADExternalFile* createExternalFile(const TiXmlElement* element);

    /// Reads "id" and "name" only, stopping once both were seen.
    void readBaseAttributes(const TiXmlElement* element);
    /// Reads what a start tag holds: "id" and "name", then the class's own attributes.
    void readStartTag(const TiXmlElement* element);
    /// Creates the user data of a "UserData" child, which becomes this element's (the last one
    /// does); false for any other child.
    bool readUserData(const TiXmlElement* child);

    /// An element read from a stream meets its user data among its other children; a whole read
    /// creates the user data first. Moves the user data children to the front, in their order,
    /// so both reads leave the children in the same order.
    void putUserDataFirst();

    std::string name;
    std::string id;
    CADUserData* userData = nullptr;
    CADBase* parent = nullptr;
    CADDocument* document = nullptr;
    std::vector<CADBase*> children;
};

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

// The factory family: which XML element becomes which element object, and how a new object
// gets its id and its place in the registries.
#include "xml/cad/CADBase.h"

#include "xml/cad/CADCompoundRef.h"
#include "xml/cad/CADDataSet.h"
#include "xml/cad/CADDocument.h"
#include "xml/cad/CADInstance.h"
#include "xml/cad/CADInstanceGraph.h"
#include "xml/cad/CADMaterial.h"
#include "xml/cad/CADOccurrence.h"
#include "xml/cad/CADPart.h"
#include "xml/cad/CADProductView.h"
#include "xml/cad/CADRepresentation.h"
#include "xml/cad/CADRevision.h"
#include "xml/cad/CADTransform.h"
#include "xml/cad/CADUserData.h"

#include <tinyxml.h>

#include <string_view>

namespace Kelo {
namespace XML {
namespace CAD {

namespace {

// Compares the whole name, case included, so "Part" does not match "PartRevision".
bool named(const TiXmlElement* element, std::string_view name) {
    return std::string_view(element->ValueStr()) == name;
}

// The child is complete (attributes, user data, own children) before it gets a generated id,
// so the generated ids of its own id-less children start with the suffix alone.
void giveId(CADBase* object, const char* suffix) {
    // An id from the file is kept; only an empty one is replaced. Factories that also register
    // their object call this first, so the registry receives it with its final id.
    if (object->getId().empty()) object->setId(object->generatedId(suffix));
}

}  // namespace

// Null means the element is of another kind, and nothing has been created or registered. Both
// accepted names give the same class.
CADInstance* CADBase::createInstance(const TiXmlElement* element) {
    if (!named(element, "Instance") && !named(element, "ProductInstance")) return nullptr;
    auto* object = new CADInstance(this);
    object->read(element);  // generates its own id, before its transforms are read
    // Elements registered during the read precede this one, and when ids coincide within a
    // registry the later registration hides the earlier. Without a document the object is still
    // built and returned, just not registered.
    if (document) document->registerInstance(object);
    return object;
}

// A "ProductRevisionView" becomes a part; createRevision passes it over because its name does not
// end in "Revision".
CADPart* CADBase::createPart(const TiXmlElement* element) {
    if (!named(element, "Part") && !named(element, "ProductRevisionView")) return nullptr;
    auto* object = new CADPart(this);
    object->read(element);  // an id-less part stays registered under the empty id
    if (document) document->registerPart(object);
    return object;
}

CADTransform* CADBase::createTransform(const TiXmlElement* element) {
    if (!named(element, "Transform")) return nullptr;
    auto* object = new CADTransform(this);
    object->read(element);
    giveId(object, "_tr");
    if (document) document->registerTransform(object);
    return object;
}

CADRepresentation* CADBase::createRepresentation(const TiXmlElement* element) {
    if (!named(element, "Representation")) return nullptr;
    auto* object = new CADRepresentation(this);
    object->read(element);
    giveId(object, "_rep");
    if (document) document->registerRepresentation(object);
    return object;
}

// Shares the registry of createRepresentation, so findRepresentation resolves references to either
// kind, and a compound and a plain representation with the same id compete: the one registered
// last is found.
CADCompoundRef* CADBase::createCompoundRep(const TiXmlElement* element) {
    if (!named(element, "CompoundRep")) return nullptr;
    auto* object = new CADCompoundRef(this);
    object->read(element);
    giveId(object, "_cor");
    if (document) document->registerRepresentation(object);
    return object;
}

// User data gets an id but is not registered, so no document lookup finds it by that id; the same
// holds for user values and list items.
CADUserData* CADBase::createUserData(const TiXmlElement* element) {
    if (!named(element, "UserData")) return nullptr;
    auto* object = new CADUserData(this);
    object->read(element);
    giveId(object, "_ud");
    return object;
}

CADUserValue* CADBase::createUserValue(const TiXmlElement* element) {
    if (!named(element, "UserValue")) return nullptr;
    auto* object = new CADUserValue(this);
    object->read(element);
    giveId(object, "_uv");
    return object;
}

CADUserList* CADBase::createUserList(const TiXmlElement* element) {
    if (!named(element, "UserList")) return nullptr;
    auto* object = new CADUserList(this);
    object->read(element);
    giveId(object, "_ul");
    if (document) document->registerUserList(object);
    return object;
}

CADUserListItem* CADBase::createUserListItem(const TiXmlElement* element) {
    if (!named(element, "Item")) return nullptr;
    auto* object = new CADUserListItem(this);
    object->read(element);
    giveId(object, "_uli");
    return object;
}

// Receives only the start tag; the graph's children are pulled from the stream during read, as the
// parser reaches them.
CADInstanceGraph* CADBase::createInstanceGraph(CADXmlStream& stream, const TiXmlElement* startTag) {
    if (!named(startTag, "InstanceGraph")) return nullptr;
    auto* object = new CADInstanceGraph(this);
    object->read(stream, startTag);  // an id-less graph keeps the empty id; graphs are not registered
    return object;
}

CADMaterial* CADBase::createMaterial(const TiXmlElement* element) {
    if (!named(element, "Material")) return nullptr;
    auto* object = new CADMaterial(this);
    object->read(element);
    giveId(object, "_mat");
    if (document) document->registerMaterial(object);
    return object;
}

CADProductView* CADBase::createProductView(CADXmlStream& stream, const TiXmlElement* startTag) {
    if (!named(startTag, "ProductView")) return nullptr;
    auto* object = new CADProductView(this);
    object->read(stream, startTag);
    giveId(object, "_pv");
    // The document keeps the view only if it has a product definition; one without is still
    // returned but cannot become the active view.
    if (document) document->registerProductView(object);
    return object;
}

CADOccurrence* CADBase::createOccurrence(const TiXmlElement* element) {
    if (!named(element, "Occurrence")) return nullptr;
    auto* object = new CADOccurrence(this);
    object->read(element);
    giveId(object, "_o");
    // The occurrence's product definition decides the registry: with one, findOccurrence can find
    // it; without one, it is filed apart, where that lookup does not search.
    if (document) document->registerOccurrence(object);
    return object;
}

// Goes by the end of the name, so "ProductRevision" and plain "Revision" both qualify.
CADRevision* CADBase::createRevision(const TiXmlElement* element) {
    static constexpr std::string_view suffix = "Revision";
    const std::string_view elementName = element->ValueStr();
    // The length test must come first: for "Part", 4 - 8 would wrap around and substr would throw.
    // For "ProductRevision", 15 - 8 = 7, and the text from position 7 is "Revision".
    if (elementName.size() < suffix.size() || elementName.substr(elementName.size() - suffix.size()) != suffix)
        return nullptr;
    auto* object = new CADRevision(this);
    object->read(element);
    giveId(object, "_rev");
    if (document) document->registerRevision(object);
    return object;
}

CADDataSet* CADBase::createDataSet(const TiXmlElement* element) {
    if (!named(element, "DataSet")) return nullptr;
    auto* object = new CADDataSet(this);
    object->read(element);
    giveId(object, "_ds");
    // Each kind has its own registry, so a data set and an external file with equal ids do not
    // hide each other.
    if (document) document->registerDataSet(object);
    return object;
}

CADExternalFile* CADBase::createExternalFile(const TiXmlElement* element) {
    if (!named(element, "ExternalFile")) return nullptr;
    auto* object = new CADExternalFile(this);
    object->read(element);
    giveId(object, "_ef");
    if (document) document->registerExternalFile(object);
    return object;
}

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

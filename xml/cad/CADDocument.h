#pragma once

#include "xml/cad/CADLoadError.h"
#include "xml/cad/CADRegistry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Kelo {
namespace XML {
namespace CAD {

class CADProductDef;
class CADInstance;
class CADPart;
class CADTransform;
class CADRepresentation;
class CADUserList;
class CADMaterial;
class CADOccurrence;
class CADProductView;
class CADRootElement;
class CADRevision;
class CADDataSet;
class CADExternalFile;
class CADXmlStream;

/// One PLM XML file read into element objects, with an id registry per element kind that
/// other elements refer to. Lookups answer null for anything they cannot resolve.
class CADDocument {
public:
    /// Documents nested deeper than this many element levels are refused by `load`.
    static constexpr unsigned int maxNestingDepth = 1000;
    /// Documents with an element of more attributes than this are refused by `load`.
    static constexpr unsigned int maxAttributesPerElement = 1000;

    CADDocument();
    CADDocument(const CADDocument&) = delete;
    CADDocument& operator=(const CADDocument&) = delete;
    /// Deletes the product definitions, and with them every element object.
    virtual ~CADDocument();

    /// Reads the first "ProductDef" below the root "PLMXML" of a regular file, and besides it the
    /// root's product views, revisions, data sets and external files (and, when the root holds
    /// no product definition, its instances and parts). Throws a CADLoadError that says why (and
    /// leaves the document as it was) when the file cannot be read or is empty, is not
    /// well-formed, has another root, passes a bound (nesting, attributes per element, bytes of
    /// generated ids), or memory runs out.
    void load(const std::string& fileName);

    unsigned int getNumProductDefs() const;
    /// The product definition at `index`, or null when the index is out of range.
    CADProductDef* getProductDef(std::uint32_t index) const;
    /// What the first load read directly below the root element; null before a load.
    CADRootElement* getRootElement() const;

    // Look a reference up by its id part; a reference into another file finds nothing.
    CADInstance* findInstance(const std::string& ref) const;
    CADPart* findPart(const std::string& ref) const;
    CADTransform* findTransform(const std::string& ref) const;
    /// May answer a CADCompoundRef.
    CADRepresentation* findRepresentation(const std::string& ref) const;
    CADMaterial* findMaterial(const std::string& ref) const;
    CADOccurrence* findOccurrence(const std::string& ref) const;
    /// Looks the whole text up as a part id, without the '#' handling of `findPart`.
    CADPart* findPartById(const std::string& id) const;
    CADRevision* findRevision(const std::string& ref) const;
    CADDataSet* findDataSet(const std::string& ref) const;
    CADExternalFile* findExternalFile(const std::string& ref) const;
    /// The first active product view of a product definition, else the first one, else null.
    CADProductView* getActiveProductView() const;

    // Called by the element factories; a null element is ignored. A later element with the
    // same id hides an earlier one from the lookups. Occurrences outside a product definition
    // are filed apart and never hide one of a product definition's.
    void registerInstance(CADInstance* element);
    void registerPart(CADPart* element);
    void registerTransform(CADTransform* element);
    void registerRepresentation(CADRepresentation* element);
    void registerUserList(CADUserList* element);
    void registerMaterial(CADMaterial* element);
    void registerOccurrence(CADOccurrence* element);
    void registerProductView(CADProductView* element);
    void registerRevision(CADRevision* element);
    void registerDataSet(CADDataSet* element);
    void registerExternalFile(CADExternalFile* element);

private:
    friend class CADBase;

    /// Counts the bytes of an id generated while loading; throws a CADLoadError once the ids
    /// would outgrow the file many times over (each copies its parent's id, however long).
    void chargeGeneratedId(std::size_t length);
    /// Everything after the root's start tag: its product definition, views and other children.
    void readRoot(CADXmlStream& stream);

    struct Sizes;
    Sizes sizes() const;
    void rollBack(const Sizes& before);
    void indexOccurrences();

    CADRegistry<CADInstance> instances;
    CADRegistry<CADPart> parts;
    CADRegistry<CADTransform> transforms;
    CADRegistry<CADRepresentation> representations;
    CADRegistry<CADUserList> userLists;
    CADRegistry<CADMaterial> materials;
    CADRegistry<CADOccurrence> occurrences;
    CADRegistry<CADProductView> productViews;
    CADRegistry<CADOccurrence> outsideOccurrences;
    CADRegistry<CADRevision> revisions;
    CADRegistry<CADDataSet> dataSets;
    CADRegistry<CADExternalFile> externalFiles;
    std::vector<CADProductDef*> productDefs;
    /// One per load, beside the product definitions.
    std::vector<CADRootElement*> rootElements;
    CADProductView* activeProductView = nullptr;
    std::size_t generatedIdBudget = SIZE_MAX;
    /// What generatedIdBudget was at the start of the load.
    std::size_t generatedIdBound = 0;
};

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

#include "xml/cad/CADDocument.h"

#include "xml/cad/CADDataSet.h"
#include "xml/cad/CADInstance.h"
#include "xml/cad/CADMaterial.h"
#include "xml/cad/CADOccurrence.h"
#include "xml/cad/CADPart.h"
#include "xml/cad/CADProductDef.h"
#include "xml/cad/CADProductView.h"
#include "xml/cad/CADRepresentation.h"
#include "xml/cad/CADRevision.h"
#include "xml/cad/CADRootElement.h"
#include "xml/cad/CADTextEncoding.h"
#include "xml/cad/CADTransform.h"
#include "xml/cad/CADUserData.h"
#include "xml/cad/CADXmlStream.h"

#include <tinyxml.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kelo {
namespace XML {
namespace CAD {

namespace {

// The parser may step up to four bytes at once over a UTF-8 sequence, also over the end of a
// truncated one; the padding keeps every such step inside the buffer and on a NUL.
const std::size_t textPadding = 8;

// Generated ids may take this many bytes per byte of the file, and a fixed allowance besides.
const std::size_t generatedIdBytesPerFileByte = 16;
const std::size_t generatedIdAllowance = std::size_t(1) << 20;

/// The bytes of a file, followed by at least `textPadding` NULs once normalised.
struct FileText {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;      // bytes of text
    std::size_t capacity = 0;  // bytes allocated
};

CADLoadError systemFailure(CADLoadError::Kind kind) {
    CADLoadError error(kind);
    error.systemError = errno;
    return error;
}

/// Reads a regular file whole; throws the CADLoadError that says why for anything else (a
/// directory, a device, a pipe, a missing or unreadable file) and for an empty one. Opening does
/// not wait for a writer on a pipe.
void readRegularFile(const std::string& fileName, FileText& text) {
    using Kind = CADLoadError::Kind;
    struct stat status;
    if (::stat(fileName.c_str(), &status) != 0)
        throw systemFailure(errno == ENOENT || errno == ENOTDIR ? Kind::NotFound : Kind::Unreadable);
    if (S_ISDIR(status.st_mode)) throw CADLoadError(Kind::Directory);
    if (!S_ISREG(status.st_mode)) throw CADLoadError(Kind::NotRegularFile);
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw systemFailure(Kind::Unreadable);
    struct FileCloser {
        int fd;
        ~FileCloser() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &status) != 0) throw systemFailure(Kind::Unreadable);
    if (!S_ISREG(status.st_mode)) throw CADLoadError(Kind::NotRegularFile);

    // Read straight into the text, sized as the file is now; a file that grows meanwhile is
    // read to its end all the same.
    const auto readSome = [fd](char* at, std::size_t count) {
        for (;;) {
            const ssize_t got = ::read(fd, at, count);
            if (got >= 0 || errno != EINTR) return got;
        }
    };
    text.capacity = static_cast<std::size_t>(status.st_size) + textPadding;
    text.bytes.reset(new char[text.capacity]);
    text.size = 0;
    for (;;) {
        const std::size_t room = text.capacity - textPadding - text.size;
        if (room > 0) {
            const ssize_t got = readSome(text.bytes.get() + text.size, room);
            if (got < 0) throw systemFailure(Kind::Unreadable);
            if (got == 0) break;
            text.size += static_cast<std::size_t>(got);
            continue;
        }
        char more[65536];
        const ssize_t got = readSome(more, sizeof more);
        if (got < 0) throw systemFailure(Kind::Unreadable);
        if (got == 0) break;
        const std::size_t larger = text.capacity + (text.capacity >> 1) + sizeof more;
        std::unique_ptr<char[]> bytes(new char[larger]);
        std::memcpy(bytes.get(), text.bytes.get(), text.size);
        std::memcpy(bytes.get() + text.size, more, static_cast<std::size_t>(got));
        text.bytes.swap(bytes);
        text.capacity = larger;
        text.size += static_cast<std::size_t>(got);
    }
    if (text.size == 0) throw CADLoadError(Kind::Empty);
}

const char* encodingName(CADTextEncoding encoding) {
    switch (encoding) {
    case CADTextEncoding::Utf16LE:
        return "UTF-16LE";
    case CADTextEncoding::Utf16BE:
        return "UTF-16BE";
    case CADTextEncoding::Utf32LE:
        return "UTF-32LE";
    case CADTextEncoding::Utf32BE:
        return "UTF-32BE";
    case CADTextEncoding::Utf8:
        break;
    }
    return "UTF-8";
}

/// A UTF-16 or UTF-32 text (known by its byte order mark) converted to UTF-8 behind a UTF-8 mark,
/// which makes the parser read it as UTF-8 whatever its declaration names; the parser reads no
/// other Unicode form. Throws for a text holding a unit that is no character or ending inside
/// one: such a file is not well-formed. Any other text stays as it is.
void readAsUtf8(FileText& text) {
    const CADByteOrderMark mark = readByteOrderMark(text.bytes.get(), text.size);
    if (mark.encoding == CADTextEncoding::Utf8) return;
    static const char utf8Mark[] = "\xEF\xBB\xBF";
    const std::size_t markLength = sizeof utf8Mark - 1;
    const std::size_t size = text.size - mark.length;
    FileText converted;
    converted.capacity = markLength + utf8Room(size, mark.encoding) + textPadding;
    converted.bytes.reset(new char[converted.capacity]);
    std::memcpy(converted.bytes.get(), utf8Mark, markLength);
    const CADUtf8Conversion done = convertToUtf8(text.bytes.get() + mark.length, size, mark.encoding,
                                                 converted.bytes.get() + markLength);
    if (!done.valid || done.read != size) {
        CADLoadError error(CADLoadError::Kind::InvalidEncoding);
        error.description = encodingName(mark.encoding);
        throw error;
    }
    converted.size = markLength + done.written;
    text = std::move(converted);
}

/// Why the stream refused the text: a bound it passed, else the fault the parser finds.
CADLoadError refusedText(const CADXmlStream& stream) {
    using Kind = CADLoadError::Kind;
    switch (stream.passedLimit()) {
    case CADXmlStream::Limit::Nesting: {
        CADLoadError error(Kind::NestingBound);
        error.bound = CADDocument::maxNestingDepth;
        return error;
    }
    case CADXmlStream::Limit::Attributes: {
        CADLoadError error(Kind::AttributeBound);
        error.bound = CADDocument::maxAttributesPerElement;
        return error;
    }
    case CADXmlStream::Limit::None:
        break;
    }
    CADXmlStream::Fault fault = stream.findFault();
    CADLoadError error(Kind::NotWellFormed);
    error.description = std::move(fault.description);
    error.line = fault.line;
    error.column = fault.column;
    return error;
}

/// Turns CR LF and lone CR into LF, as the parser's own file loading does, up to the first NUL
/// (where the parser stops reading), and pads the text with NULs.
void normaliseLineEnds(FileText& text) {
    // The text up to the first NUL, and the first CR in it: only from there on does anything move.
    char* const bytes = text.bytes.get();
    const void* nul = std::memchr(bytes, '\0', text.size);
    const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) : text.size;
    const void* cr = std::memchr(bytes, '\r', length);
    std::size_t out = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - bytes) : length;
    for (std::size_t in = out; in < length; ++in) {
        if (bytes[in] == '\r') {
            bytes[out++] = '\n';
            if (in + 1 < length && bytes[in + 1] == '\n') ++in;
        } else {
            bytes[out++] = bytes[in];
        }
    }
    text.size = out;
    std::memset(bytes + out, 0, textPadding);
}

}  // namespace

struct CADDocument::Sizes {
    std::size_t instances, parts, transforms, representations, userLists, materials, occurrences, productViews,
        outsideOccurrences, revisions, dataSets, externalFiles, productDefs, rootElements;
};

CADDocument::CADDocument() = default;

CADDocument::~CADDocument() {
    for (CADProductDef* productDef : productDefs) delete productDef;
    for (CADRootElement* rootElement : rootElements) delete rootElement;
}

void CADDocument::load(const std::string& fileName) {
    const Sizes before = sizes();
    struct BudgetReset {
        std::size_t& budget;
        ~BudgetReset() { budget = SIZE_MAX; }
    } budgetReset{generatedIdBudget};
    FileText text;
    std::optional<CADXmlStream> stream;
    try {
        readRegularFile(fileName, text);
        readAsUtf8(text);
        normaliseLineEnds(text);

        generatedIdBound = generatedIdAllowance + generatedIdBytesPerFileByte * text.size;
        generatedIdBudget = generatedIdBound;

        // The root and the first product definition are opened, and so are its instance graphs
        // and views: their children are read one by one as the parser reaches them. A malformed
        // text fails the load wherever the parser finds the fault, after what came before has
        // been read; the rollback below takes that back.
        // The parser recurses once per nesting level and compares each attribute with the
        // earlier ones of its element: the stream refuses what no real file needs.
        stream.emplace(text.bytes.get(), text.size, maxNestingDepth, maxAttributesPerElement);
        // A DOCTYPE with an internal subset stops the parser before any element: no root.
        const TiXmlElement* root = stream->openRoot();
        if (!root) {
            CADLoadError error = refusedText(*stream);
            if (error.kind == CADLoadError::Kind::NotWellFormed && error.description.empty())
                error = CADLoadError(CADLoadError::Kind::NoRootElement);
            throw error;
        }
        // A root written with a namespace prefix ("plm:PLMXML") gives its prefix to the elements.
        const std::string& rootName = root->ValueStr();
        if (rootName != "PLMXML") {
            const std::size_t colon = rootName.find(':');
            if (colon == std::string::npos || colon == 0 ||
                rootName.compare(colon + 1, std::string::npos, "PLMXML") != 0) {
                CADLoadError error(CADLoadError::Kind::OtherRoot);
                error.rootName = rootName;
                throw error;
            }
            stream->setElementPrefix(rootName.substr(0, colon + 1));
        }
        readRoot(*stream);
    } catch (const CADLoadError&) {
        rollBack(before);
        throw;
    } catch (const std::bad_alloc&) {
        rollBack(before);
        throw CADLoadError(CADLoadError::Kind::OutOfMemory);
    } catch (const std::exception&) {
        // A text the stream refused: undo what this load added, and say why. Anything else that
        // stops the reading (a length past what a string holds) is memory that ran out.
        rollBack(before);
        if (!stream || !stream->hasFailed()) throw CADLoadError(CADLoadError::Kind::OutOfMemory);
        throw refusedText(*stream);
    }
}

void CADDocument::readRoot(CADXmlStream& stream) {
    std::unique_ptr<CADProductDef> productDef;
    std::unique_ptr<CADRootElement> rootElement(new CADRootElement(this));
    // Instances and parts below the root count only in a document without product
    // definition, which is known at the end: until then they wait, parsed.
    std::vector<std::unique_ptr<TiXmlElement>> rootStructure;
    for (;;) {
        const CADXmlStream::Step step =
            stream.next(productDef ? "ProductView" : "ProductDef", productDef ? nullptr : "ProductView");
        if (step == CADXmlStream::Step::Closed) break;
        if (step == CADXmlStream::Step::Failed) throw std::exception();
        if (step == CADXmlStream::Step::Opened) {
            if (stream.opened->ValueStr() == "ProductView") {
                rootElement->readProductView(stream, stream.opened);
            } else {
                productDef.reset(new CADProductDef(this));
                productDef->read(stream, stream.opened);
                rootStructure.clear();
            }
            continue;
        }
        const TiXmlElement* child = stream.element.get();
        if (rootElement->readChild(child)) continue;
        if (!productDef) {
            const std::string& childName = child->ValueStr();
            if (childName == "Instance" || childName == "ProductInstance" || childName == "Part" ||
                childName == "ProductRevisionView")
                rootStructure.push_back(std::move(stream.element));
        }
    }
    if (!stream.finish()) throw std::exception();
    for (const std::unique_ptr<TiXmlElement>& child : rootStructure) rootElement->readStructureChild(child.get());
    rootElements.push_back(rootElement.get());
    rootElement.release();
    if (!productDef) return;

    productDefs.push_back(productDef.get());
    productDef.release();
    indexOccurrences();
}

void CADDocument::chargeGeneratedId(std::size_t length) {
    if (length > generatedIdBudget) {
        CADLoadError error(CADLoadError::Kind::GeneratedIdBound);
        error.bound = generatedIdBound;
        throw error;
    }
    generatedIdBudget -= length;
}
CADDocument::Sizes CADDocument::sizes() const {
    return Sizes{instances.size(),          parts.size(),       transforms.size(),  representations.size(),
                 userLists.size(),          materials.size(),   occurrences.size(), productViews.size(),
                 outsideOccurrences.size(), revisions.size(),   dataSets.size(),    externalFiles.size(),
                 productDefs.size(),        rootElements.size()};
}

void CADDocument::rollBack(const Sizes& before) {
    instances.truncate(before.instances);
    parts.truncate(before.parts);
    transforms.truncate(before.transforms);
    representations.truncate(before.representations);
    userLists.truncate(before.userLists);
    materials.truncate(before.materials);
    occurrences.truncate(before.occurrences);
    productViews.truncate(before.productViews);
    outsideOccurrences.truncate(before.outsideOccurrences);
    revisions.truncate(before.revisions);
    dataSets.truncate(before.dataSets);
    externalFiles.truncate(before.externalFiles);
    while (productDefs.size() > before.productDefs) {
        delete productDefs.back();
        productDefs.pop_back();
    }
    while (rootElements.size() > before.rootElements) {
        delete rootElements.back();
        rootElements.pop_back();
    }
}

// Lookups depend on the registries, which a load may change for earlier product definitions
// too: rebuild every index, and swap them in only when all are built.
void CADDocument::indexOccurrences() {
    std::vector<CADOccurrenceIndex> defIndexes(productDefs.size());
    for (std::size_t i = 0; i < productDefs.size(); ++i) defIndexes[i].build(*this, productDefs[i]->occurrenceIds);
    const std::vector<CADProductView*>& views = productViews.getElements();
    std::vector<CADOccurrenceIndex> viewIndexes(views.size());
    for (std::size_t i = 0; i < views.size(); ++i) viewIndexes[i].build(*this, views[i]->rootRefs);

    for (std::size_t i = 0; i < productDefs.size(); ++i) productDefs[i]->occurrenceIndex.swap(defIndexes[i]);
    for (std::size_t i = 0; i < views.size(); ++i) views[i]->occurrenceIndex.swap(viewIndexes[i]);

    activeProductView = views.empty() ? nullptr : views.front();
    for (CADProductView* view : views) {
        if (view->isActive()) {
            activeProductView = view;
            break;
        }
    }
}

unsigned int CADDocument::getNumProductDefs() const {
    return static_cast<unsigned int>(productDefs.size());
}

CADProductDef* CADDocument::getProductDef(std::uint32_t index) const {
    return index < productDefs.size() ? productDefs[index] : nullptr;
}

CADRootElement* CADDocument::getRootElement() const {
    return rootElements.empty() ? nullptr : rootElements.front();
}

namespace {

// Looks a reference up by its id part; a reference into another file finds nothing.
template <class Element>
Element* findLocal(const CADRegistry<Element>& registry, const std::string& ref) {
    const std::size_t hash = ref.find('#');
    if (hash == std::string::npos) return registry.find(ref);
    if (hash > 0) return nullptr;
    return registry.find(std::string_view(ref).substr(1));
}

}  // namespace

CADInstance* CADDocument::findInstance(const std::string& ref) const {
    return findLocal(instances, ref);
}

CADPart* CADDocument::findPart(const std::string& ref) const {
    return findLocal(parts, ref);
}

CADTransform* CADDocument::findTransform(const std::string& ref) const {
    return findLocal(transforms, ref);
}

CADRepresentation* CADDocument::findRepresentation(const std::string& ref) const {
    return findLocal(representations, ref);
}

CADMaterial* CADDocument::findMaterial(const std::string& ref) const {
    return findLocal(materials, ref);
}

CADOccurrence* CADDocument::findOccurrence(const std::string& ref) const {
    return findLocal(occurrences, ref);
}

CADRevision* CADDocument::findRevision(const std::string& ref) const {
    return findLocal(revisions, ref);
}

CADDataSet* CADDocument::findDataSet(const std::string& ref) const {
    return findLocal(dataSets, ref);
}

CADExternalFile* CADDocument::findExternalFile(const std::string& ref) const {
    return findLocal(externalFiles, ref);
}

CADPart* CADDocument::findPartById(const std::string& id) const {
    return parts.find(id);
}

CADProductView* CADDocument::getActiveProductView() const {
    return activeProductView;
}

void CADDocument::registerInstance(CADInstance* element) {
    instances.add(element);
}

void CADDocument::registerPart(CADPart* element) {
    parts.add(element);
}

void CADDocument::registerTransform(CADTransform* element) {
    transforms.add(element);
}

void CADDocument::registerRepresentation(CADRepresentation* element) {
    representations.add(element);
}

void CADDocument::registerUserList(CADUserList* element) {
    userLists.add(element);
}

void CADDocument::registerMaterial(CADMaterial* element) {
    materials.add(element);
}

void CADDocument::registerOccurrence(CADOccurrence* element) {
    if (element && !element->getProductDef())
        outsideOccurrences.add(element);
    else
        occurrences.add(element);
}

void CADDocument::registerProductView(CADProductView* element) {
    if (element && element->getProductDef()) productViews.add(element);
}

void CADDocument::registerRevision(CADRevision* element) {
    revisions.add(element);
}

void CADDocument::registerDataSet(CADDataSet* element) {
    dataSets.add(element);
}

void CADDocument::registerExternalFile(CADExternalFile* element) {
    externalFiles.add(element);
}

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

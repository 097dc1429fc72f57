/*
 * Turns a load failure into text at two levels of detail. The exception's own text depends on the
 * kind alone, while the describing function starts from that text and appends whichever fields of
 * the error matter for the kind, so a change of wording in the first shows up in nearly every
 * sentence of the second.
 */
#include "xml/cad/CADLoadError.h"

#include <cstring>

namespace Kelo {
namespace XML {
namespace CAD {

// Answers string literals only, so it allocates nothing and can keep its noexcept promise even
// when memory has run out.
const char* CADLoadError::what() const noexcept {
    switch (kind) {
    case Kind::NotFound:
        return "no such file";
    case Kind::Directory:
        return "a directory";
    case Kind::NotRegularFile:
        return "not a regular file";
    case Kind::Unreadable:
        return "cannot be read";
    case Kind::Empty:
        return "an empty file";
    case Kind::InvalidEncoding:
    case Kind::NotWellFormed:
        return "not XML";
    case Kind::NoRootElement:
        return "XML without a root element";
    case Kind::OtherRoot:
        return "XML whose root is not PLMXML";
    case Kind::NestingBound:
    case Kind::AttributeBound:
    case Kind::GeneratedIdBound:
    case Kind::OutOfMemory:
        // The bounds and exhausted memory share the general text below; describeLoadError adds
        // what sets them apart.
        break;
    }
    return "PLM XML that the import refused";
}

namespace {

/// A name as long as a line can show: the first 80 bytes, and "..." after them.
std::string shortened(const std::string& name) {
    // A name of 100 bytes comes out as 83: its first 80 and the three dots.
    const std::size_t shown = 80;
    return name.size() <= shown ? name : name.substr(0, shown) + "...";
}

}  // namespace

std::string describeLoadError(const CADLoadError& error) {
    using Kind = CADLoadError::Kind;
    const std::string what = error.what();
    switch (error.kind) {
    case Kind::NotFound:
    case Kind::Directory:
    case Kind::NotRegularFile:
    case Kind::Empty:
    case Kind::NoRootElement:
        return what;
    case Kind::Unreadable:
        // A system error of 0 means no errno value was kept, so the description stands in.
        return what + ": " + (error.systemError ? std::strerror(error.systemError) : error.description);
    case Kind::InvalidEncoding:
        return what + ": its " + error.description + " text holds a unit that is no character";
    case Kind::NotWellFormed: {
        std::string text = what;
        if (!error.description.empty()) text += ": " + error.description;
        if (error.line > 0)
            text += " (line " + std::to_string(error.line) + ", column " + std::to_string(error.column) + ")";
        return text;
    }
    case Kind::OtherRoot:
        // The name belongs in the middle of the sentence, so this one is built without the fixed
        // text.
        return "XML whose root is '" + shortened(error.rootName) + "', not PLMXML";
    case Kind::NestingBound:
        return what + ": elements nested deeper than " + std::to_string(error.bound) + " levels";
    case Kind::AttributeBound:
        return what + ": an element with more than " + std::to_string(error.bound) + " attributes";
    case Kind::GeneratedIdBound:
        return what + ": the ids made for its elements without one would pass " + std::to_string(error.bound) +
               " bytes";
    case Kind::OutOfMemory:
        return what + ": memory ran out while reading it";
    }
    return what;
}

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

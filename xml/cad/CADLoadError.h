#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace Kelo {
namespace XML {
namespace CAD {

/// Why `CADDocument::load` refused a file: the kind of failure, where in the text the parser
/// found it, and the bound, the system's reason or the root element it concerns. The sentence
/// for a log line is made from it by `describeLoadError`; code decides on `kind`.
class CADLoadError : public std::exception {
public:
    enum class Kind {
        NotFound,          ///< no file of that name (or a path through something that is no folder)
        Directory,         ///< a directory
        NotRegularFile,    ///< a device, a pipe or a socket: never opened
        Unreadable,        ///< could not be opened or read; `systemError` is the errno value
        Empty,             ///< a file of no bytes
        InvalidEncoding,   ///< UTF-16 or UTF-32 text (`description` names which) holding a unit that
                           ///< is no character or ending inside one
        NotWellFormed,     ///< refused by the parser: `description`, `line` and `column` are its own
        NoRootElement,     ///< nothing but a prolog, as far as the parser reads
        OtherRoot,         ///< the root element is `rootName`, not "PLMXML"
        NestingBound,      ///< elements nested deeper than `bound` levels
        AttributeBound,    ///< an element with more than `bound` attributes
        GeneratedIdBound,  ///< the ids made for elements without one would pass `bound` bytes
        OutOfMemory,       ///< memory ran out while the file was read
    };

    explicit CADLoadError(Kind kind) : kind(kind) {}

    /// A fixed text naming the kind alone.
    const char* what() const noexcept override;

    Kind kind;
    /// The parser's description of the fault, the system's reason, or the encoding; may be empty.
    std::string description;
    /// Where the parser found the fault, counted from 1 as the parser counts; 0 when unknown.
    int line = 0;
    int column = 0;
    /// The bound that was passed.
    std::uint64_t bound = 0;
    int systemError = 0;
    std::string rootName;
};

/// What the file is and why it was not loaded, in a few words that begin with what it is:
/// "no such file", "a directory", "an empty file", "not XML: <the parser's description> (line L,
/// column C)", "XML whose root is 'X', not PLMXML", "PLM XML that the import refused: <why>".
std::string describeLoadError(const CADLoadError& error);

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

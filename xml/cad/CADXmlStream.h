#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class TiXmlElement;
class TiXmlNode;

namespace Kelo {
namespace XML {
namespace CAD {

/// Reads a document text exactly as the XML parser reads it whole, but hands out the child
/// elements of the elements it is asked to open one at a time, each as a complete parsed
/// subtree that the caller releases once read. So the parsed tree of a large document never
/// exists at once, and each subtree is read while it is still in the cache.
///
/// An opened element keeps only its start tag (name and attributes). Text, comments and other
/// nodes among its children are parsed and dropped. What the parser would refuse, the stream
/// refuses too (Step::Failed), at the point where the parser finds it; what came before has
/// been handed out already. So does an element nesting deeper than the stream's bound, or a
/// start tag holding more attributes than its bound: the stream counts both in the elements it
/// opens, and in each element it hands to the parser whole that it cannot confine to a stretch
/// of text too short to pass them.
class CADXmlStream {
public:
    enum class Step {
        Element,  ///< the next child element, complete, in `element`
        Opened,   ///< the next child element was opened: its start tag is in `opened`
        Closed,   ///< the innermost open element ended
        Failed,   ///< the document is malformed
    };

    /// `text` holds `length` bytes up to its first NUL and is padded with at least eight NULs
    /// (the parser may step past the end of an unterminated comment); it must outlive the
    /// stream. While the parser reads a child element the stream puts NULs into the text for a
    /// moment; the text is as it was whenever a call returns. Elements may nest `maxDepth`
    /// levels deep, the document's first element being the first level, and a start tag may
    /// hold `maxAttributes` attributes.
    CADXmlStream(char* text, std::size_t length, unsigned int maxDepth, unsigned int maxAttributes);
    CADXmlStream(const CADXmlStream&) = delete;
    CADXmlStream& operator=(const CADXmlStream&) = delete;
    ~CADXmlStream();

    /// Reads the nodes before the document's first element and opens that element. Answers its
    /// start tag, or null when there is no first element or the document is malformed so far.
    const TiXmlElement* openRoot();

    /// Reads on inside the innermost open element. A child element named `openName` or
    /// `otherOpenName` (those not null) is opened; any other child element is read whole.
    Step next(const char* openName, const char* otherOpenName = nullptr);

    /// The next child element of the innermost open element, read whole; null once that element
    /// has ended. Throws std::exception when the document is malformed. Valid until the next
    /// call.
    const TiXmlElement* nextChild();

    /// After Step::Element: the child element, now the caller's.
    std::unique_ptr<TiXmlElement> element;
    /// After Step::Opened: the start tag of the opened element, valid until it is closed.
    const TiXmlElement* opened = nullptr;

    /// Reads the rest of the document after the first element has been closed. Answers whether
    /// the whole document was well formed.
    bool finish();

    /// The bound the stream refused the text for, if any.
    enum class Limit { None, Nesting, Attributes };
    Limit passedLimit() const;

    /// Whether the stream refused the text, for a bound or a fault.
    bool hasFailed() const { return failed; }

    /// Where the parser finds the fault of a text the stream refused (not for a bound): its
    /// description and line and column from 1, as its own reading of the whole text gives
    /// them, or where the text ends for a fault the parser meets there (line and column 0 when
    /// that reading would pass the bounds, or finds no fault).
    struct Fault {
        std::string description;
        int line = 0;
        int column = 0;
    };
    Fault findFault() const;

    /// From now on element names that begin with `prefix` are handed out without it, in opened
    /// elements and in every element of a subtree read whole: the elements of a document whose
    /// root names a namespace prefix ("plm:PLMXML") read as those of one written without.
    void setElementPrefix(const std::string& prefix);

private:
    struct Open;
    class Document;
    class Count;
    class Window;

    bool readDocumentNodes(bool toElement);
    bool openElement();
    bool fitsLimits(const char* element);
    bool parseElement(std::unique_ptr<TiXmlNode>& node);
    Step fail();
    /// Puts the fault at `where` in the text.
    void place(Fault& fault, const char* where) const;
    /// The name without the element prefix, when it begins with it.
    std::string unprefixed(const std::string& name) const;
    void removePrefixes(TiXmlElement* subtree) const;

    const char* const text;
    const char* at;
    /// The '<' of the document's first element, once found.
    const char* root = nullptr;
    int encoding;
    bool failed = false;
    const unsigned int maxDepth;
    std::unique_ptr<Document> document;
    std::unique_ptr<Count> count;
    std::unique_ptr<Window> window;
    /// Failed reads in a row of children confined to their stretch, and the children still to
    /// be counted at once instead: twice as many after each further failure.
    unsigned int unconfined = 0;
    unsigned int countAtOnce = 0;
    std::vector<Open> open;
    std::string prefix;
};

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

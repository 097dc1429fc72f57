#include "xml/cad/CADXmlStream.h"

#include "xml/cad/CADXmlStreamCount.h"
#include "xml/cad/CADXmlStreamWindow.h"

#include <tinyxml.h>

#include <cstring>
#include <exception>
#include <new>

namespace Kelo {
namespace XML {
namespace CAD {

// The parser's own reading steps, reached through a document of our own. Every node is made by
// its Identify, so the node belongs to this document and a parse error inside it is recorded
// here, as in a whole parse. The nodes are never linked into it.
class CADXmlStream::Document : public TiXmlDocument {
public:
    TiXmlNode* identify(const char* p, TiXmlEncoding encoding) { return Identify(p, encoding); }
    static const char* skip(const char* p, TiXmlEncoding encoding) { return SkipWhiteSpace(p, encoding); }
    static const char* readName(const char* p, std::string* name, TiXmlEncoding encoding) {
        return ReadName(p, name, encoding);
    }
    static bool startsWith(const char* p, const char* tag, TiXmlEncoding encoding, bool ignoreCase = false) {
        return StringEqual(p, tag, ignoreCase, encoding);
    }

    // After a declaration the document's encoding is known, as the parser decides it.
    static void takeEncoding(const TiXmlNode* node, int& encoding) {
        if (encoding != TIXML_ENCODING_UNKNOWN) return;
        const TiXmlDeclaration* declaration = node->ToDeclaration();
        if (!declaration) return;
        const char* named = declaration->Encoding();
        const bool utf8 = *named == 0 || startsWith(named, "UTF-8", TIXML_ENCODING_UNKNOWN, true) ||
                          startsWith(named, "UTF8", TIXML_ENCODING_UNKNOWN, true);
        encoding = utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
    }
};

struct CADXmlStream::Open {
    std::unique_ptr<TiXmlElement> startTag;
    std::string endTag;  // "</" and the name; white space may follow before the '>'
    bool empty;          // written as <name .../>: closed as soon as it is opened
};

namespace {

TiXmlEncoding asEncoding(int encoding) {
    return static_cast<TiXmlEncoding>(encoding);
}

}  // namespace

CADXmlStream::CADXmlStream(char* text, std::size_t length, unsigned int maxDepth, unsigned int maxAttributes)
    : text(text),
      at(text),
      encoding(TIXML_ENCODING_UNKNOWN),
      maxDepth(maxDepth),
      document(new Document),
      count(new Count(maxAttributes)),
      window(new Window(text, length)) {}

CADXmlStream::~CADXmlStream() = default;

CADXmlStream::Limit CADXmlStream::passedLimit() const {
    return count->passed;
}

void CADXmlStream::setElementPrefix(const std::string& elementPrefix) {
    prefix = elementPrefix;
}

std::string CADXmlStream::unprefixed(const std::string& name) const {
    if (prefix.empty() || name.compare(0, prefix.size(), prefix) != 0) return name;
    return name.substr(prefix.size());
}

// Every element of the subtree, depth first without recursion: the subtree may nest as deep as
// the stream's bound allows.
void CADXmlStream::removePrefixes(TiXmlElement* subtree) const {
    if (prefix.empty()) return;
    TiXmlNode* node = subtree;
    while (node) {
        if (TiXmlElement* element = node->ToElement()) {
            if (element->ValueStr().compare(0, prefix.size(), prefix) == 0)
                element->SetValue(element->ValueStr().substr(prefix.size()));
        }
        if (node->FirstChild()) {
            node = node->FirstChild();
            continue;
        }
        while (node != subtree && !node->NextSibling()) node = node->Parent();
        node = node == subtree ? nullptr : node->NextSibling();
    }
}

// Before the parser reads the element at `element` whole, with everything inside it, and
// recurses once per level of it.
bool CADXmlStream::fitsLimits(const char* element) {
    count->element(element, maxDepth - static_cast<unsigned int>(open.size()), encoding == TIXML_ENCODING_UTF8);
    return count->passed == Limit::None;
}

// Reads the element child at `at` into `node`, within the bounds. Most children are read in
// the stretch of text the window allows, uncounted; one that does not end inside it, and every
// child while such failures come in a row, is counted first and read in the whole text, so the
// verdict on it is always the parser's and the bounds'.
bool CADXmlStream::parseElement(std::unique_ptr<TiXmlNode>& node) {
    const TiXmlEncoding coding = asEncoding(encoding);
    if (countAtOnce > 0) {
        --countAtOnce;
    } else if (window->covers(at, maxDepth - static_cast<unsigned int>(open.size()), count->maxAttributes)) {
        const char* end;
        {
            const Window::Confined confined(*window);
            end = node->Parse(at, nullptr, coding);
        }
        if (end && !document->Error()) {
            at = end;
            unconfined = 0;
            return true;
        }
        document->ClearError();
        node.reset(document->identify(at, coding));
        if (!node) return false;
        if (unconfined < 6) ++unconfined;
        countAtOnce = (1u << unconfined) - 1;
    }
    if (!fitsLimits(at)) return false;
    at = node->Parse(at, nullptr, coding);
    return at && !document->Error();
}

CADXmlStream::Step CADXmlStream::fail() {
    failed = true;
    open.clear();
    return Step::Failed;
}

const TiXmlElement* CADXmlStream::openRoot() {
    if (!at || !*at) {
        failed = true;
        return nullptr;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(at);
    if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) encoding = TIXML_ENCODING_UTF8;
    if (!readDocumentNodes(true)) return nullptr;
    root = at;
    if (!openElement()) return nullptr;
    return open.back().startTag.get();
}

// The nodes outside any element, read as the parser reads them: from white space on, each node
// whole, a declaration deciding the encoding if nothing did before. Stops at the end, where the
// parser stops, or (when `toElement`) before the first element; answers whether it reached one.
bool CADXmlStream::readDocumentNodes(bool toElement) {
    at = Document::skip(at, asEncoding(encoding));
    while (at && *at) {
        std::unique_ptr<TiXmlNode> node(document->identify(at, asEncoding(encoding)));
        if (!node) return false;
        if (toElement && node->ToElement()) return true;
        if (node->ToElement() && !fitsLimits(at)) {
            failed = true;
            return false;
        }
        at = node->Parse(at, nullptr, asEncoding(encoding));
        Document::takeEncoding(node.get(), encoding);
        at = Document::skip(at, asEncoding(encoding));
    }
    return false;
}

// The start tag of an element, read as the parser reads it: name, then attributes up to the
// '>' (content follows) or the "/>" (none does).
bool CADXmlStream::openElement() {
    const TiXmlEncoding coding = asEncoding(encoding);
    const char* p = Document::skip(at, coding);
    p = Document::skip(p + 1, coding);
    std::string name;
    p = Document::readName(p, &name, coding);
    if (!p || !*p) {
        fail();
        return false;
    }
    if (open.size() >= maxDepth) {
        count->passed = Limit::Nesting;
        fail();
        return false;
    }
    Open element{std::unique_ptr<TiXmlElement>(new TiXmlElement(unprefixed(name))), "</" + name, false};
    unsigned int attributes = 0;
    for (;;) {
        p = Document::skip(p, coding);
        if (!p || !*p) {
            fail();
            return false;
        }
        if (*p == '/') {
            if (p[1] != '>') {
                fail();
                return false;
            }
            at = p + 2;
            element.empty = true;
            break;
        }
        if (*p == '>') {
            at = p + 1;
            break;
        }
        if (++attributes > count->maxAttributes) {
            count->passed = Limit::Attributes;
            fail();
            return false;
        }
        TiXmlAttribute attribute;
        attribute.SetDocument(document.get());
        p = attribute.Parse(p, nullptr, coding);
        // A repeated attribute name is an error to the parser.
        if (!p || !*p || element.startTag->Attribute(attribute.NameTStr())) {
            fail();
            return false;
        }
        element.startTag->SetAttribute(attribute.NameTStr(), attribute.ValueStr());
    }
    open.push_back(std::move(element));
    return true;
}

CADXmlStream::Step CADXmlStream::next(const char* openName, const char* otherOpenName) {
    element.reset();
    opened = nullptr;
    if (failed || open.empty()) return fail();
    const TiXmlEncoding coding = asEncoding(encoding);
    if (open.back().empty) {
        open.pop_back();
        return Step::Closed;
    }
    for (;;) {
        at = Document::skip(at, coding);
        // The content ends without the end tag.
        if (!at || !*at) return fail();
        if (*at != '<') {
            // Text among the children: only the opened element's children are wanted.
            TiXmlText text("");
            at = text.Parse(at, nullptr, coding);
            if (!at) return fail();
            continue;
        }
        if (Document::startsWith(at, "</", coding)) {
            const std::string& endTag = open.back().endTag;
            if (!Document::startsWith(at, endTag.c_str(), coding)) return fail();
            at = Document::skip(at + endTag.size(), coding);
            if (!at || *at != '>') return fail();
            ++at;
            open.pop_back();
            return Step::Closed;
        }
        std::unique_ptr<TiXmlNode> node(document->identify(at, coding));
        if (!node) return fail();
        if (openName && node->ToElement()) {
            std::string name;
            Document::readName(Document::skip(at + 1, coding), &name, coding);
            if (!prefix.empty()) name = unprefixed(name);
            if (name == openName || (otherOpenName && name == otherOpenName)) {
                node.reset();
                if (!openElement()) return Step::Failed;
                opened = open.back().startTag.get();
                return Step::Opened;
            }
        }
        if (node->ToElement()) {
            if (!parseElement(node)) return fail();
            element.reset(node.release()->ToElement());
            removePrefixes(element.get());
            return Step::Element;
        }
        at = node->Parse(at, nullptr, coding);
        if (!at || document->Error()) return fail();
    }
}

const TiXmlElement* CADXmlStream::nextChild() {
    const Step step = next(nullptr);
    if (step == Step::Closed) return nullptr;
    if (step != Step::Element) throw std::exception();
    return element.get();
}

bool CADXmlStream::finish() {
    if (failed || !open.empty()) return false;
    readDocumentNodes(false);
    return !failed && !document->Error();
}

// The stream's own steps know where a fault begins but not where inside a child the parser finds
// it: the parser reads the whole text again, with its count of lines and columns. It recurses once
// per level of what it reads, so the first element is counted first, as any element the parser
// reads whole: the count goes at least as far as the parser does.
CADXmlStream::Fault CADXmlStream::findFault() const {
    Fault fault;
    if (document->Error()) fault.description = document->ErrorDesc();
    if (root) {
        Count whole(count->maxAttributes);
        whole.element(root, maxDepth, encoding == TIXML_ENCODING_UTF8);
        if (whole.passed != Limit::None) return fault;
    }
    TiXmlDocument parsed;
    try {
        parsed.Parse(text, nullptr, TIXML_DEFAULT_ENCODING);
    } catch (const std::bad_alloc&) {
        return fault;  // the tree up to the fault does not fit: the fault stays unplaced
    }
    if (!parsed.Error()) return fault;
    fault.description = parsed.ErrorDesc();
    fault.line = parsed.ErrorRow();
    fault.column = parsed.ErrorCol();
    // The parser gives no place for a fault it meets at the end of the text (an element, a
    // comment or a value that never ends), nor for a text that holds no markup it reads: that
    // one is placed where the text that is no markup begins, when there is any.
    if (fault.line == 0) {
        if (parsed.ErrorId() != TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY) {
            place(fault, text + std::strlen(text));
        } else if (const char* start = Document::skip(text, asEncoding(encoding))) {
            if (*start) place(fault, start);
        }
    }
    return fault;
}

// Counted as the parser counts: lines from each line feed, a tab to the next column of four,
// in UTF-8 a character (a lead byte and what it claims) one column and a byte order mark none.
void CADXmlStream::place(Fault& fault, const char* where) const {
    const bool utf8 = encoding == TIXML_ENCODING_UTF8;
    int line = 0;
    int column = 0;
    for (const char* p = text; p < where && *p;) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte == '\n') {
            ++line;
            column = 0;
            ++p;
        } else if (byte == '\t') {
            column = (column / 4 + 1) * 4;
            ++p;
        } else if (utf8 && byte == 0xEF && static_cast<unsigned char>(p[1]) == 0xBB &&
                   static_cast<unsigned char>(p[2]) == 0xBF) {
            p += 3;
        } else {
            int step = utf8 ? TiXmlBase::utf8ByteTable[byte] : 1;
            if (step <= 0) step = 1;
            for (int i = 0; i < step && *p; ++i) ++p;
            ++column;
        }
    }
    fault.line = line + 1;
    fault.column = column + 1;
}

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

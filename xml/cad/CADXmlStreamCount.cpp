#include "xml/cad/CADXmlStreamCount.h"

#include <tinyxml.h>

#include <cctype>

namespace Kelo {
namespace XML {
namespace CAD {

// The count follows the parser's own reading rules step by step, so that wherever the parser
// goes on, the count goes on at the same byte: markup is told apart as the parser tells it apart,
// element names and white space are read byte by byte, and text and quoted values are read
// character by character, a character being as long as the parser takes it (in UTF-8 a lead
// byte claims the bytes after it, whatever they are). Where the parser would stop with an error,
// the count may stop too or go on: going on only ever counts more than the parser meets.

const char* CADXmlStream::Count::nextChar(const char* p) const {
    if (*p == '&') return skipEntity(p);
    if (encoding != Encoding::Utf8) return p + 1;
    const int length = TiXmlBase::utf8ByteTable[static_cast<unsigned char>(*p)];
    if (length <= 0) return nullptr;
    for (int i = 1; i < length; ++i) {
        if (!p[i]) return nullptr;  // the parser steps past the end of the text and stops there
    }
    return p + length;
}

const char* CADXmlStream::Count::readAttribute(const char* p) const {
    p = skipSpace(p);
    if (!p || !(p = readName(p)) || !*p) return nullptr;
    p = skipSpace(p);
    if (!p || *p != '=') return nullptr;
    p = skipSpace(p + 1);
    if (!p) return nullptr;
    if (*p == '"' || *p == '\'') {
        const char quote = *p++;
        return readText(p, quote);
    }
    while (*p && !isSpace(*p) && *p != '/' && *p != '>') {
        if (*p == '"' || *p == '\'') return nullptr;
        ++p;
    }
    return p;
}

// A declaration inside an element: it decides nothing, but its quoted values are read as values.
const char* CADXmlStream::Count::readDeclaration(const char* p) const {
    p += 5;  // "<?xml"
    while (p && *p) {
        if (*p == '>') return p + 1;
        p = skipSpace(p);
        if (!p) return nullptr;
        if (startsWithNoCase(p, "encoding") || startsWithNoCase(p, "version") || startsWithNoCase(p, "standalone")) {
            p = readAttribute(p);
        } else {
            while (*p && *p != '>' && !isSpace(*p)) ++p;
        }
    }
    return nullptr;
}

const char* CADXmlStream::Count::readElement(const char* p) {
    unsigned int depth = 0;
    for (;;) {
        // A start tag: p is at its '<'.
        if (++depth > maxDepth) {
            passed = Limit::Nesting;
            return nullptr;
        }
        p = readName(p + 1);
        if (!p || !*p) return nullptr;
        bool empty = false;
        unsigned int attributes = 0;
        for (;;) {
            p = skipSpace(p);
            if (!p) return nullptr;
            if (*p == '/') {
                if (p[1] != '>') return nullptr;
                p += 2;
                empty = true;
                break;
            }
            if (*p == '>') {
                ++p;
                break;
            }
            if (++attributes > maxAttributes) {
                passed = Limit::Attributes;
                return nullptr;
            }
            p = readAttribute(p);
            if (!p || !*p) return nullptr;
        }
        if (empty) {
            if (--depth == 0) return p;
        }
        // The content of the innermost open element, until a child starts or it ends.
        for (;;) {
            p = skipSpace(p);
            if (!p) return nullptr;
            if (*p != '<') {
                // Text, up to the next '<'; white space is one byte in every encoding.
                while (p && *p && *p != '<') {
                    p = skipPlain(p);
                    if (*p && *p != '<') p = isSpace(*p) ? p + 1 : nextChar(p);
                }
                if (!p || !*p || !p[1]) return nullptr;
                continue;
            }
            if (p[1] == '/') {
                // The end tag; the parser takes it only for the open element's name.
                const char* q = p + 2;
                while (*q && isNameChar(*q)) ++q;
                if (q == p + 2) return nullptr;
                q = skipSpace(q);
                if (!q || *q != '>') return nullptr;
                p = q + 1;
                if (--depth == 0) return p;
                continue;
            }
            if (startsWithNoCase(p, "<?xml")) {
                p = readDeclaration(p);
                if (!p) return nullptr;
            } else if (startsWith(p, "<!--")) {
                p = skipPast(p + 4, "-->");
            } else if (startsWith(p, "<![CDATA[")) {
                p = skipPast(p + 9, "]]>");
            } else if (p[1] == '!' || !isNameStart(p[1])) {
                p = skipPast(p + 1, ">");
            } else {
                break;  // a child element: back to the start tag
            }
        }
    }
}

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

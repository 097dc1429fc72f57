#pragma once

#include "xml/cad/CADXmlStream.h"

#include <cctype>
#include <cstring>

namespace Kelo {
namespace XML {
namespace CAD {

/// The count of nesting and attributes the stream makes before it hands an element to the
/// parser whole: the parser recurses once per level and compares each attribute with the
/// earlier ones of its element.
class CADXmlStream::Count {
public:
    explicit Count(unsigned int maxAttributes) : maxAttributes(maxAttributes) {
        // The character classes of this moment's locale, as the parser asks them.
        for (int c = 0; c < 256; ++c) {
            const char ch = static_cast<char>(c);
            space[c] = std::isspace(c) || ch == '\n' || ch == '\r';
            nameStart[c] = c >= 127 || std::isalpha(c) || ch == '_';
            nameChar[c] = c >= 127 || std::isalnum(c) || ch == '_' || ch == '-' || ch == '.' || ch == ':';
            // Bytes that end a run of plain one-byte characters in text or a quoted value.
            special[c] = c == 0 || ch == '&' || ch == '<' || ch == '"' || ch == '\'';
        }
    }

    /// Past the element at `p` (at its '<') and everything inside it: null where the parser
    /// stops, or where the element nests deeper than `depthLeft` levels or one of its start tags
    /// holds more than `maxAttributes` attributes (then `passed` says which). `utf8` tells how the
    /// parser reads the document's characters.
    const char* element(const char* p, unsigned int depthLeft, bool utf8) {
        encoding = utf8 ? Encoding::Utf8 : Encoding::Legacy;
        maxDepth = depthLeft;
        return readElement(p);
    }

    const unsigned int maxAttributes;
    Limit passed = Limit::None;

private:
    enum class Encoding { Utf8, Legacy };

    bool isSpace(char c) const { return space[static_cast<unsigned char>(c)]; }
    bool isNameStart(char c) const { return nameStart[static_cast<unsigned char>(c)]; }
    bool isNameChar(char c) const { return nameChar[static_cast<unsigned char>(c)]; }
    /// Past the run of plain characters at `p`: bytes that are one character each and none of
    /// '&', '<', the quotes or the end (in UTF-8 also no byte from 0x80 up).
    const char* skipPlain(const char* p) const {
        if (encoding == Encoding::Utf8) {
            while (!special[static_cast<unsigned char>(*p)] && static_cast<unsigned char>(*p) < 0x80) ++p;
        } else {
            while (!special[static_cast<unsigned char>(*p)]) ++p;
        }
        return p;
    }
    static bool startsWith(const char* p, const char* prefix) {
        return std::strncmp(p, prefix, std::strlen(prefix)) == 0;
    }
    // ASCII letters compared without case, as the parser compares "<?xml" and the names in it.
    static bool startsWithNoCase(const char* p, const char* prefix) {
        for (; *prefix; ++p, ++prefix) {
            if (!*p ||
                std::tolower(static_cast<unsigned char>(*p)) != std::tolower(static_cast<unsigned char>(*prefix)))
                return false;
        }
        return true;
    }

    /// Past white space (and, in UTF-8, byte order marks); null at the end of the text.
    const char* skipSpace(const char* p) const {
        if (!*p) return nullptr;
        while (*p) {
            const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
            if (encoding == Encoding::Utf8 && u[0] == 0xEF &&
                ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF)))) {
                p += 3;
                continue;
            }
            if (!isSpace(*p)) break;
            ++p;
        }
        return p;
    }

    /// Past a character reference "&#...;" or "&#x...;" the way the parser finds its end: at the
    /// first ';' after it, with only digits back to the nearest '#' (or hex digits back to the
    /// nearest 'x'), which may pass over markup; null where the parser gives up. Anything else
    /// that starts with '&' is one character.
    static const char* skipEntity(const char* p) {
        if (p[1] != '#' || !p[2]) return p + 1;
        const bool hex = p[2] == 'x';
        if (hex && !p[3]) return nullptr;
        const char* semicolon = std::strchr(p + (hex ? 3 : 2), ';');
        if (!semicolon) return nullptr;
        for (const char* q = semicolon - 1; *q != (hex ? 'x' : '#'); --q) {
            if (!(hex ? std::isxdigit(static_cast<unsigned char>(*q)) : (*q >= '0' && *q <= '9'))) return nullptr;
        }
        return semicolon + 1;
    }

    /// One character of text: past it, or null where the parser finds no valid character.
    const char* nextChar(const char* p) const;

    /// Text up to `end` (one byte): past `end`, or null when the text ends first.
    const char* readText(const char* p, char end) const {
        while (p && *p && *p != end) {
            p = skipPlain(p);
            if (*p && *p != end) p = nextChar(p);
        }
        if (!p || !*p) return nullptr;
        ++p;
        return *p ? p : nullptr;
    }

    const char* readName(const char* p) const {
        if (!isNameStart(*p)) return nullptr;
        while (*p && isNameChar(*p)) ++p;
        return p;
    }

    /// One attribute, name = value; past it, or null where the parser stops.
    const char* readAttribute(const char* p) const;
    const char* readDeclaration(const char* p) const;
    const char* readElement(const char* p);
    /// Comments, CDATA sections, the DOCTYPE and anything else that holds no elements.
    static const char* skipPast(const char* p, const char* terminator) {
        const char* found = std::strstr(p, terminator);
        return found ? found + std::strlen(terminator) : p + std::strlen(p);
    }

    bool space[256];
    bool nameStart[256];
    bool nameChar[256];
    bool special[256];
    unsigned int maxDepth = 0;
    Encoding encoding = Encoding::Legacy;
};

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

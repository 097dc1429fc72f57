#include "xml/cad/CADParserLimits.h"

#include <cctype>
#include <cstring>
#include <tinyxml.h>

namespace Kelo {
namespace XML {
namespace CAD {

// The look follows the parser's own reading rules step by step, so that wherever the parser
// goes on, the look goes on at the same byte: markup is told apart as the parser tells it apart,
// element names and white space are read byte by byte, and text and quoted values are read
// character by character, a character being as long as the parser takes it (in UTF-8 a lead
// byte claims the bytes after it, whatever they are). Where the parser would stop with an error,
// the look may stop too or go on: going on only ever counts more than the parser meets.

namespace {

enum class Encoding { Unknown, Utf8, Legacy };

class Look {
public:
    Look(unsigned int maxDepth, unsigned int maxAttributes) : maxDepth(maxDepth), maxAttributes(maxAttributes)
    {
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

    /// True when the document goes past a limit, or when it is one the look cannot follow.
    bool exceeds(const char* text);

private:
    bool isSpace(char c) const { return space[static_cast<unsigned char>(c)]; }
    bool isNameStart(char c) const { return nameStart[static_cast<unsigned char>(c)]; }
    bool isNameChar(char c) const { return nameChar[static_cast<unsigned char>(c)]; }
    /// Past the run of plain characters at `p`: bytes that are one character each and none of
    /// '&', '<', the quotes or the end (in UTF-8 also no byte from 0x80 up).
    const char* skipPlain(const char* p) const
    {
        if (encoding == Encoding::Utf8) {
            while (!special[static_cast<unsigned char>(*p)] && static_cast<unsigned char>(*p) < 0x80)
                ++p;
        } else {
            while (!special[static_cast<unsigned char>(*p)])
                ++p;
        }
        return p;
    }
    static bool startsWith(const char* p, const char* prefix)
    {
        return std::strncmp(p, prefix, std::strlen(prefix)) == 0;
    }
    // ASCII letters compared without case, as the parser compares "<?xml" and the names in it.
    static bool startsWithNoCase(const char* p, const char* prefix)
    {
        for (; *prefix; ++p, ++prefix) {
            if (!*p || std::tolower(static_cast<unsigned char>(*p)) != std::tolower(static_cast<unsigned char>(*prefix)))
                return false;
        }
        return true;
    }

    /// Past white space (and, in UTF-8, byte order marks); null at the end of the text.
    const char* skipSpace(const char* p) const
    {
        if (!*p)
            return nullptr;
        while (*p) {
            const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
            if (encoding == Encoding::Utf8 && u[0] == 0xEF
                && ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF)))) {
                p += 3;
                continue;
            }
            if (!isSpace(*p))
                break;
            ++p;
        }
        return p;
    }

    /// Past a character reference "&#...;" or "&#x...;" the way the parser finds its end: at the
    /// first ';' after it, with only digits back to the nearest '#' (or hex digits back to the
    /// nearest 'x'), which may pass over markup; null where the parser gives up. Anything else
    /// that starts with '&' is one character.
    static const char* skipEntity(const char* p)
    {
        if (p[1] != '#' || !p[2])
            return p + 1;
        const bool hex = p[2] == 'x';
        if (hex && !p[3])
            return nullptr;
        const char* semicolon = std::strchr(p + (hex ? 3 : 2), ';');
        if (!semicolon)
            return nullptr;
        for (const char* q = semicolon - 1; *q != (hex ? 'x' : '#'); --q) {
            if (!(hex ? std::isxdigit(static_cast<unsigned char>(*q)) : (*q >= '0' && *q <= '9')))
                return nullptr;
        }
        return semicolon + 1;
    }

    /// One character of text: past it, or null where the parser finds no valid character.
    const char* nextChar(const char* p) const
    {
        if (*p == '&')
            return skipEntity(p);
        if (encoding != Encoding::Utf8)
            return p + 1;
        const int length = TiXmlBase::utf8ByteTable[static_cast<unsigned char>(*p)];
        if (length <= 0)
            return nullptr;
        for (int i = 1; i < length; ++i) {
            if (!p[i])
                return nullptr;  // the parser steps past the end of the text and stops there
        }
        return p + length;
    }

    /// Text up to `end` (one byte): past `end`, or null when the text ends first.
    const char* readText(const char* p, char end) const
    {
        while (p && *p && *p != end) {
            p = skipPlain(p);
            if (*p && *p != end)
                p = nextChar(p);
        }
        if (!p || !*p)
            return nullptr;
        ++p;
        return *p ? p : nullptr;
    }

    const char* readName(const char* p) const
    {
        if (!isNameStart(*p))
            return nullptr;
        while (*p && isNameChar(*p))
            ++p;
        return p;
    }

    /// One attribute, name = value; past it, or null where the parser stops. `value` receives the
    /// value's bytes as written when asked for.
    const char* readAttribute(const char* p, const char** valueBegin = nullptr, const char** valueEnd = nullptr) const;
    const char* readDeclaration(const char* p, bool topLevel);
    /// An element and everything inside it; past it, or null where the parser stops or a
    /// limit is passed (then `refused` is set).
    const char* readElement(const char* p);
    /// Comments, CDATA sections, the DOCTYPE and anything else that holds no elements.
    static const char* skipPast(const char* p, const char* terminator)
    {
        const char* found = std::strstr(p, terminator);
        return found ? found + std::strlen(terminator) : p + std::strlen(p);
    }

    bool space[256];
    bool nameStart[256];
    bool nameChar[256];
    bool special[256];
    const unsigned int maxDepth;
    const unsigned int maxAttributes;
    Encoding encoding = Encoding::Unknown;
    bool refused = false;
};

const char* Look::readAttribute(const char* p, const char** valueBegin, const char** valueEnd) const
{
    p = skipSpace(p);
    if (!p || !(p = readName(p)) || !*p)
        return nullptr;
    p = skipSpace(p);
    if (!p || *p != '=')
        return nullptr;
    p = skipSpace(p + 1);
    if (!p)
        return nullptr;
    if (*p == '"' || *p == '\'') {
        const char quote = *p++;
        const char* begin = p;
        const char* after = readText(p, quote);
        if (valueBegin && after) {
            *valueBegin = begin;
            *valueEnd = after - 1;
        }
        return after;
    }
    const char* begin = p;
    while (*p && !isSpace(*p) && *p != '/' && *p != '>') {
        if (*p == '"' || *p == '\'')
            return nullptr;
        ++p;
    }
    if (valueBegin) {
        *valueBegin = begin;
        *valueEnd = p;
    }
    return p;
}

const char* Look::readDeclaration(const char* p, bool topLevel)
{
    p += 5;  // "<?xml"
    const char* encodingBegin = nullptr;
    const char* encodingEnd = nullptr;
    while (p && *p) {
        if (*p == '>') {
            ++p;
            if (topLevel && encoding == Encoding::Unknown) {
                // The first declaration of the document decides how its text is read.
                const std::size_t length = encodingBegin ? std::size_t(encodingEnd - encodingBegin) : 0;
                const std::string value(encodingBegin ? encodingBegin : "", length);
                if (value.find('&') != std::string::npos) {
                    refused = true;  // an encoding name made of entities: nothing real writes that
                    return nullptr;
                }
                encoding = value.empty() || startsWithNoCase(value.c_str(), "UTF-8")
                                || startsWithNoCase(value.c_str(), "UTF8")
                               ? Encoding::Utf8
                               : Encoding::Legacy;
            }
            return p;
        }
        p = skipSpace(p);
        if (!p)
            return nullptr;
        if (startsWithNoCase(p, "encoding")) {
            p = readAttribute(p, &encodingBegin, &encodingEnd);
        } else if (startsWithNoCase(p, "version") || startsWithNoCase(p, "standalone")) {
            p = readAttribute(p);
        } else {
            while (*p && *p != '>' && !isSpace(*p))
                ++p;
        }
    }
    return nullptr;
}

const char* Look::readElement(const char* p)
{
    unsigned int depth = 0;
    for (;;) {
        // A start tag: p is at its '<'.
        if (++depth > maxDepth) {
            refused = true;
            return nullptr;
        }
        p = readName(p + 1);
        if (!p || !*p)
            return nullptr;
        bool empty = false;
        unsigned int attributes = 0;
        for (;;) {
            p = skipSpace(p);
            if (!p)
                return nullptr;
            if (*p == '/') {
                if (p[1] != '>')
                    return nullptr;
                p += 2;
                empty = true;
                break;
            }
            if (*p == '>') {
                ++p;
                break;
            }
            if (++attributes > maxAttributes) {
                refused = true;
                return nullptr;
            }
            p = readAttribute(p);
            if (!p || !*p)
                return nullptr;
        }
        if (empty) {
            if (--depth == 0)
                return p;
        }
        // The content of the innermost open element, until a child starts or it ends.
        for (;;) {
            p = skipSpace(p);
            if (!p)
                return nullptr;
            if (*p != '<') {
                // Text, up to the next '<'; white space is one byte in every encoding.
                while (p && *p && *p != '<') {
                    p = skipPlain(p);
                    if (*p && *p != '<')
                        p = isSpace(*p) ? p + 1 : nextChar(p);
                }
                if (!p || !*p || !p[1])
                    return nullptr;
                continue;
            }
            if (p[1] == '/') {
                // The end tag; the parser takes it only for the open element's name.
                const char* q = p + 2;
                while (*q && isNameChar(*q))
                    ++q;
                if (q == p + 2)
                    return nullptr;
                q = skipSpace(q);
                if (!q || *q != '>')
                    return nullptr;
                p = q + 1;
                if (--depth == 0)
                    return p;
                continue;
            }
            if (startsWithNoCase(p, "<?xml")) {
                p = readDeclaration(p, false);
                if (!p)
                    return nullptr;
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

bool Look::exceeds(const char* text)
{
    const unsigned char* u = reinterpret_cast<const unsigned char*>(text);
    if (u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF)
        encoding = Encoding::Utf8;
    const char* p = skipSpace(text);
    while (p && *p == '<') {
        if (startsWithNoCase(p, "<?xml")) {
            p = readDeclaration(p, true);
        } else if (startsWith(p, "<!--")) {
            p = skipPast(p + 4, "-->");
        } else if (startsWith(p, "<![CDATA[")) {
            p = skipPast(p + 9, "]]>");
        } else if (p[1] == '!' || !isNameStart(p[1])) {
            p = skipPast(p + 1, ">");
        } else {
            p = readElement(p);
        }
        if (refused)
            return true;
        if (p)
            p = skipSpace(p);
    }
    return false;
}

} // namespace

bool exceedsParserLimits(const char* text, unsigned int maxDepth, unsigned int maxAttributes)
{
    Look look(maxDepth, maxAttributes);
    return look.exceeds(text);
}

} // namespace CAD
} // namespace XML
} // namespace Kelo

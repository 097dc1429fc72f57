#include "xml/cad/CADParserLimits.h"

#include <cstring>

namespace Kelo {
namespace XML {
namespace CAD {

namespace {

bool startsWith(const char* p, const char* prefix)
{
    return std::strncmp(p, prefix, std::strlen(prefix)) == 0;
}

// Past the next `terminator`, or at the end of the text when there is none.
const char* skipPast(const char* p, const char* terminator)
{
    const char* found = std::strstr(p, terminator);
    return found ? found + std::strlen(terminator) : p + std::strlen(p);
}

// The parser takes '<' followed by a letter, '_' or any byte from 0x7F up as an element.
bool startsElement(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x7F;
}

} // namespace

bool exceedsParserLimits(const char* text, unsigned int maxDepth, unsigned int maxAttributes)
{
    unsigned int depth = 0;
    const char* p = text;
    while (*p) {
        if (*p != '<') {
            // Straight on to the next markup.
            const char* markup = std::strchr(p, '<');
            if (!markup)
                break;
            p = markup;
        }
        if (startsWith(p, "<!--")) {
            p = skipPast(p + 4, "-->");
        } else if (startsWith(p, "<![CDATA[")) {
            p = skipPast(p + 9, "]]>");
        } else if (p[1] == '/') {
            if (depth > 0)
                --depth;
            p = skipPast(p + 2, ">");
        } else if (startsElement(static_cast<unsigned char>(p[1]))) {
            if (++depth > maxDepth)
                return true;
            // The start tag, up to its '>'; quoted values may hold '>' and '<'.
            char last = 0;
            unsigned int attributes = 0;
            ++p;
            while (*p && *p != '>') {
                if (*p == '"' || *p == '\'') {
                    const char* closing = std::strchr(p + 1, *p);
                    if (!closing) {
                        p += std::strlen(p);
                        break;
                    }
                    p = closing;
                }
                if (*p == '=' && ++attributes > maxAttributes)
                    return true;
                last = *p++;
            }
            if (*p == '>') {
                if (last == '/')
                    --depth;
                ++p;
            }
        } else {
            // Declarations, processing instructions, the DOCTYPE and anything else the parser
            // does not know end at the first '>' for it.
            p = skipPast(p + 1, ">");
        }
    }
    return false;
}

} // namespace CAD
} // namespace XML
} // namespace Kelo

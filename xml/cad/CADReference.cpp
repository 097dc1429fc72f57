#include "xml/cad/CADReference.h"

#include <sstream>

namespace Kelo {
namespace XML {
namespace CAD {

namespace {

// The characters a stream skips before a word in the classic locale.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

bool splitReference(const std::string& ref, std::string& file, std::string& id)
{
    const auto hash = ref.find('#');
    if (hash == std::string::npos) {
        id = ref;
        return false;
    }
    file.assign(ref, 0, hash);
    id.assign(ref, hash + 1, std::string::npos);
    return !file.empty();
}

std::string referenceId(const std::string& ref)
{
    const auto hash = ref.find('#');
    if (hash == std::string::npos)
        return ref;
    return ref.substr(hash + 1);
}

bool sameReferences(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (referenceId(a[i]) != referenceId(b[i]))
            return false;
    }
    return true;
}

void readReferenceList(const std::string& text, std::vector<std::string>& list)
{
    std::size_t pos = 0;
    const std::size_t size = text.size();
    while (pos < size) {
        while (pos < size && isBlank(text[pos]))
            ++pos;
        const std::size_t start = pos;
        while (pos < size && !isBlank(text[pos]))
            ++pos;
        if (pos > start)
            list.emplace_back(text, start, pos - start);
    }
}

void readFloatList(const std::string& text, std::vector<float>& list)
{
    list.clear();
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    float value = 0.0f;
    while (stream >> value)
        list.push_back(value);
}

} // namespace CAD
} // namespace XML
} // namespace Kelo

#include "xml/cad/CADReference.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace Kelo {
namespace XML {
namespace CAD {

namespace {

// The characters a stream skips before a word in the classic locale.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

bool splitReference(const std::string& ref, std::string& file, std::string& id) {
    const auto hash = ref.find('#');
    if (hash == std::string::npos) {
        id = ref;
        return false;
    }
    file.assign(ref, 0, hash);
    id.assign(ref, hash + 1, std::string::npos);
    return !file.empty();
}

std::string_view referenceIdPart(std::string_view ref) {
    const std::size_t hash = ref.find('#');
    if (hash != std::string_view::npos) ref.remove_prefix(hash + 1);
    return ref;
}

std::string referenceId(const std::string& ref) {
    return std::string(referenceIdPart(ref));
}

bool sameReferences(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (referenceIdPart(a[i]) != referenceIdPart(b[i])) return false;
    }
    return true;
}

void readReferenceList(const std::string& text, std::vector<std::string>& list) {
    const std::size_t size = text.size();
    std::size_t pos = 0;
    while (pos < size) {
        while (pos < size && isBlank(text[pos])) ++pos;
        const std::size_t start = pos;
        while (pos < size && !isBlank(text[pos])) ++pos;
        if (pos > start) list.emplace_back(text, start, pos - start);
    }
}

namespace {

// The stream's own conversion: the C library's, in the C locale.
bool convertNumberAsStream(const char* begin, const char* end, float& value) {
    static const locale_t classic = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (begin == end || !classic) return false;
    const std::size_t length = static_cast<std::size_t>(end - begin);
    char small[64];
    std::string large;
    const char* text = small;
    if (length < sizeof small) {
        std::memcpy(small, begin, length);
        small[length] = '\0';
    } else {
        large.assign(begin, length);
        text = large.c_str();
    }
    char* stop = nullptr;
    value = ::strtof_l(text, &stop, classic);
    if (stop != text + length) return false;
    return value != HUGE_VALF && value != -HUGE_VALF;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The end of the number text a stream would gather from `p`: an optional sign, then digits
// with at most one '.', then, once a digit was seen, an 'e' or 'E' with an optional sign and
// more digits. A '.' after the exponent mark ends the text.
const char* numberTextEnd(const char* p, const char* end) {
    if (p < end && (*p == '+' || *p == '-')) ++p;
    bool digits = false;
    bool point = false;
    bool exponent = false;
    while (p < end) {
        const char c = *p;
        if (isDigit(c)) {
            digits = true;
        } else if (c == '.' && !point && !exponent) {
            point = true;
        } else if ((c == 'e' || c == 'E') && !exponent && digits) {
            exponent = true;
            if (p + 1 < end && (p[1] == '+' || p[1] == '-')) ++p;
        } else {
            break;
        }
        ++p;
    }
    return p;
}

// Converts the gathered text as the classic locale does, whatever the process locale is;
// false when the text is not a whole number (a lone sign or '.', an exponent without digits)
// or lies beyond the float range. Both conversions round correctly; a value out of range is
// decided by the stream's own conversion (it takes what lies below the range).
bool convertNumber(const char* begin, const char* end, float& value) {
    const char* digits = begin < end && *begin == '+' ? begin + 1 : begin;
    const std::from_chars_result result = std::from_chars(digits, end, value);
    if (result.ec == std::errc()) return result.ptr == end;
    if (result.ec != std::errc::result_out_of_range) return false;
    return convertNumberAsStream(begin, end, value);
}

}  // namespace

void appendFloatList(const char* text, std::size_t size, std::vector<float>& list) {
    const char* p = text;
    const char* const end = text + size;
    for (;;) {
        while (p < end && isBlank(*p)) ++p;
        if (p == end) return;
        const char* const numberEnd = numberTextEnd(p, end);
        float value = 0.0f;
        if (!convertNumber(p, numberEnd, value)) return;
        list.push_back(value);
        p = numberEnd;
    }
}

void readFloatList(const std::string& text, std::vector<float>& list) {
    list.clear();
    appendFloatList(text.data(), text.size(), list);
}

}  // namespace CAD
}  // namespace XML
}  // namespace Kelo

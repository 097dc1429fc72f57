#include "ElementMutator.h"

#include <cctype>
#include <utility>
#include <vector>

namespace PlmxmlFuzz {

namespace {

/// One element of the text: from its '<' to just after its end tag (or its "/>").
struct Element {
    std::size_t begin;
    std::size_t end;
    std::size_t contentBegin;  ///< just after the start tag; equal to end for an empty element
};

/// The elements whose start and end tags pair up, found by a light scan that needs no valid text.
std::vector<Element> elementsOf(const std::string& text) {
    std::vector<Element> elements;
    std::vector<std::pair<std::size_t, std::size_t>> open;  // start of the tag, end of the tag
    std::size_t i = 0;
    while ((i = text.find('<', i)) != std::string::npos && i + 1 < text.size()) {
        const char next = text[i + 1];
        if (next == '!' && text.compare(i, 4, "<!--") == 0) {
            const std::size_t end = text.find("-->", i + 4);
            if (end == std::string::npos) break;
            i = end + 3;
            continue;
        }
        const std::size_t close = text.find('>', i + 1);
        if (close == std::string::npos) break;
        if (next == '/') {
            if (!open.empty()) {
                elements.push_back({open.back().first, close + 1, open.back().second});
                open.pop_back();
            }
        } else if (std::isalpha(static_cast<unsigned char>(next)) || next == '_') {
            if (text[close - 1] == '/')
                elements.push_back({i, close + 1, close + 1});
            else
                open.emplace_back(i, close + 1);
        }
        i = close + 1;
    }
    return elements;
}

/// The attribute values of the text: the text between the quotes after each '='.
std::vector<std::pair<std::size_t, std::size_t>> valuesOf(const std::string& text) {
    std::vector<std::pair<std::size_t, std::size_t>> values;
    for (std::size_t i = text.find("=\""); i != std::string::npos; i = text.find("=\"", i + 2)) {
        const std::size_t end = text.find('"', i + 2);
        if (end == std::string::npos) break;
        values.emplace_back(i + 2, end);
    }
    return values;
}

template <class T>
const T& pick(const std::vector<T>& items, std::mt19937& random) {
    return items[random() % items.size()];
}

/// A place where an element may go: inside another one, or after it.
std::size_t placeFor(const std::vector<Element>& elements, std::mt19937& random) {
    const Element& at = pick(elements, random);
    return (random() % 2 && at.contentBegin < at.end) ? at.contentBegin : at.end;
}

}  // namespace

bool mutateElements(std::string& text, std::size_t maxSize, std::mt19937& random) {
    const std::vector<Element> elements = elementsOf(text);
    const auto values = valuesOf(text);
    if (elements.empty() && values.empty()) return false;

    switch (random() % 5) {
    case 0: {  // repeat an element where it stands
        if (elements.empty()) return false;
        const Element& e = pick(elements, random);
        const std::string copy = text.substr(e.begin, e.end - e.begin);
        const std::size_t times = 1 + random() % 7;
        if (text.size() + times * copy.size() > maxSize) return false;
        std::string repeated;
        for (std::size_t k = 0; k < times; ++k) repeated += copy;
        text.insert(e.end, repeated);
        return true;
    }
    case 1: {  // move an element elsewhere
        if (elements.size() < 2) return false;
        const Element& e = pick(elements, random);
        const std::size_t place = placeFor(elements, random);
        if (place >= e.begin && place <= e.end) return false;
        const std::string moved = text.substr(e.begin, e.end - e.begin);
        if (place > e.end) {
            text.insert(place, moved);
            text.erase(e.begin, moved.size());
        } else {
            text.erase(e.begin, moved.size());
            text.insert(place, moved);
        }
        return true;
    }
    case 2: {  // copy an element into another place
        if (elements.empty()) return false;
        const Element& e = pick(elements, random);
        const std::size_t place = placeFor(elements, random);
        if (text.size() + (e.end - e.begin) > maxSize) return false;
        text.insert(place, text.substr(e.begin, e.end - e.begin));
        return true;
    }
    case 3: {  // an attribute takes another one's value, or adds it to a list of references
        if (values.size() < 2) return false;
        const auto& from = pick(values, random);
        const auto& to = pick(values, random);
        std::string value = text.substr(from.first, from.second - from.first);
        if (random() % 2) value = text.substr(to.first, to.second - to.first) + " #" + value;
        if (text.size() + value.size() > maxSize) return false;
        text.replace(to.first, to.second - to.first, value);
        return true;
    }
    default: {  // an attribute value repeated, as a long name or a long list
        if (values.empty()) return false;
        const auto& v = pick(values, random);
        const std::string value = text.substr(v.first, v.second - v.first);
        const std::size_t times = 2 + random() % 63;
        if (value.empty() || text.size() + times * (value.size() + 1) > maxSize) return false;
        std::string repeated = value;
        for (std::size_t k = 1; k < times; ++k) repeated += (random() % 2 ? " " : "") + value;
        text.replace(v.first, v.second - v.first, repeated);
        return true;
    }
    }
}

}  // namespace PlmxmlFuzz

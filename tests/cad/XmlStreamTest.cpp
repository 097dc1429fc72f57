// The stream must read every text as the parser reads it whole: the same verdict, and for a
// well-formed text the same elements, names, attributes and subtrees.
#include "xml/cad/CADXmlStream.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using Kelo::XML::CAD::CADXmlStream;

namespace {

using Step = CADXmlStream::Step;

std::string printed(const TiXmlNode& node) {
    TiXmlPrinter printer;
    node.Accept(&printer);
    return printer.Str();
}

// What the stream handed out: an opened element with its start tag and its element children,
// or an element read whole. Values are kept as strings, which may hold NULs (from "&#;").
struct Streamed {
    bool opened = false;
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<Streamed> children;
    std::unique_ptr<TiXmlElement> whole;
};

Streamed openedFrom(const TiXmlElement& startTag) {
    Streamed result;
    result.opened = true;
    result.name = startTag.ValueStr();
    for (const TiXmlAttribute* a = startTag.FirstAttribute(); a; a = a->Next())
        result.attributes.emplace_back(a->NameTStr(), a->ValueStr());
    return result;
}

bool sameTree(const Streamed& streamed, const TiXmlElement& whole) {
    if (!streamed.opened) return printed(*streamed.whole) == printed(whole);
    if (streamed.name != whole.ValueStr()) return false;
    const TiXmlAttribute* attribute = whole.FirstAttribute();
    for (const auto& [name, value] : streamed.attributes) {
        if (!attribute || attribute->NameTStr() != name || attribute->ValueStr() != value) return false;
        attribute = attribute->Next();
    }
    if (attribute) return false;
    const TiXmlElement* child = whole.FirstChildElement();
    for (const Streamed& streamedChild : streamed.children) {
        if (!child || !sameTree(streamedChild, *child)) return false;
        child = child->NextSiblingElement();
    }
    return !child;
}

const unsigned int unbounded = UINT_MAX;

// Reads `text` through the stream, opening a child when `chooser` names it. Answers whether
// the stream took the text as well formed and within the bounds.
template <class Chooser>
bool stream(const std::string& text, Chooser chooser, Streamed& root, unsigned int maxDepth = unbounded,
            unsigned int maxAttributes = unbounded, bool* passedLimit = nullptr) {
    std::string buffer = text;
    CADXmlStream reader(buffer.data(), std::strlen(buffer.c_str()), maxDepth, maxAttributes);
    // Whatever the verdict, the stream hands the text back as it was: the ends it puts into it
    // while the parser reads are taken out again.
    struct Verdict {
        CADXmlStream& reader;
        bool* passedLimit;
        const std::string& buffer;
        const std::string& text;
        ~Verdict() {
            if (passedLimit) *passedLimit = reader.passedLimit() != CADXmlStream::Limit::None;
            EXPECT_TRUE(buffer == text) << "the stream left the text changed";
        }
    } verdict{reader, passedLimit, buffer, text};
    const TiXmlElement* rootTag = reader.openRoot();
    if (!rootTag) return false;
    root = openedFrom(*rootTag);
    std::vector<Streamed*> path{&root};
    while (!path.empty()) {
        const Step step = reader.next(chooser());
        if (step == Step::Failed) return false;
        if (step == Step::Closed) {
            path.pop_back();
        } else if (step == Step::Element) {
            path.back()->children.emplace_back();
            path.back()->children.back().whole = std::move(reader.element);
        } else {
            path.back()->children.push_back(openedFrom(*reader.opened));
            path.push_back(&path.back()->children.back());
        }
    }
    return reader.finish();
}

// Compares the stream with the whole parse; answers a description of the difference, or "".
template <class Chooser>
std::string difference(const std::string& text, Chooser chooser) {
    TiXmlDocument whole;
    whole.SetTabSize(0);
    whole.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    const bool wholeOk = !whole.Error() && whole.RootElement();
    Streamed root;
    const bool streamOk = stream(text, chooser, root);
    if (streamOk != wholeOk) return std::string("verdict: stream ") + (streamOk ? "accepts" : "refuses");
    if (wholeOk && !sameTree(root, *whole.RootElement())) return "tree differs from " + printed(*whole.RootElement());
    return "";
}

std::string padded(std::string text) {
    return text + std::string(8, '\0');
}

// The deepest nesting and the most attributes of one start tag among the elements of a parsed
// document, as the parser built them: its first element is the first level.
void measure(const TiXmlNode& node, unsigned int level, unsigned int& depth, unsigned int& attributes) {
    for (const TiXmlElement* child = node.FirstChildElement(); child; child = child->NextSiblingElement()) {
        depth = std::max(depth, level);
        unsigned int count = 0;
        for (const TiXmlAttribute* a = child->FirstAttribute(); a; a = a->Next()) ++count;
        attributes = std::max(attributes, count);
        measure(*child, level + 1, depth, attributes);
    }
}

// For a text the parser takes whole: the stream takes it within the bounds of its real nesting
// and attribute count, and refuses it for the bounds one below. Answers the difference, or "".
template <class Chooser>
std::string limitDifference(const std::string& text, Chooser chooser) {
    TiXmlDocument whole;
    whole.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (whole.Error() || !whole.RootElement()) return "";
    unsigned int depth = 0;
    unsigned int attributes = 0;
    measure(whole, 1, depth, attributes);
    Streamed root;
    bool passed = false;
    if (!stream(text, chooser, root, depth, attributes, &passed) || passed)
        return "refused within depth " + std::to_string(depth) + " and " + std::to_string(attributes) + " attributes";
    if (stream(text, chooser, root, depth - 1, attributes, &passed) || !passed)
        return "taken at depth " + std::to_string(depth - 1);
    if (attributes > 0 && (stream(text, chooser, root, depth, attributes - 1, &passed) || !passed))
        return "taken with " + std::to_string(attributes - 1) + " attributes";
    return "";
}

}  // namespace

TEST(XmlStream, ReadsHandWrittenCasesAsTheWholeParse) {
    const char* cases[] = {
        "<a/>",
        "<a></a>",
        "<a></a >",
        "<a></a\n>",
        "<a></ab>",
        "<a><b/></a>",
        "<a> text <b x='1'>t</b> more <!-- c --> <c/></a>",
        "<a x='1' x='2'><b/></a>",
        "<a><b x='1' x='2'/></a>",
        "<a x=1 y='2' z=\"3\"><b/></a>",
        "<a x=1'><b/></a>",
        "<a x><b/></a>",
        "<a/ >",
        "<a",
        "<a>",
        "<a><b>",
        "<a><b></b>",
        "<a></b>",
        "<a><![CDATA[ <b> ]]><b/></a>",
        "<a><![CDATA[ <b> </a>",
        "<a><!-- unterminated </a>",
        "<a/><!-- unterminated",
        "<a/>trailing text",
        "<a/><",
        "<a/> <b",
        "<a/><b/><c></c>",
        "text before<a/>",
        "",
        "   ",
        "<!-- only a comment -->",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a v='\xC3\xA9'><b/></a>",
        "<?xml version=\"1.0\"?><a v='\xF0\"'><b/></a>",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><a v='\xF0\"'><b/></a>",
        "<?xml version=\"1.0\" encoding=\"Utf8\"?><a v='\xF0\"'><b/></a>",
        "\xEF\xBB\xBF<a v='\xF0\"'><b/></a>",
        "<!DOCTYPE a><a><b/></a>",
        "<!DOCTYPE a [ <!ENTITY e 'v'> ]><a/>",
        "<a><?xml version='1.0'?><b/></a>",
        "<a><!x><b/></a>",
        "<a><1/></a>",
        "<a>&amp;&#x41;&bogus;<b v='&lt;&#65;'/></a>",
        "<a v='&#;x' w='&#x;'>t&#;u<b v='&#;'/></a>",
        "<_a><_b/></_a>",
        "<a:b><c:d/></a:b>",
        "<a><b><c/></b><b/></a><a/>",
    };
    for (const char* text : cases) {
        // open nothing, open every element, open by turns
        int turn = 0;
        EXPECT_EQ(difference(padded(text), [] { return nullptr; }), "") << text;
        EXPECT_EQ(limitDifference(padded(text), [] { return "b"; }), "") << text;
        for (const char* name : {"a", "b", "c", "_b", "c:d"})
            EXPECT_EQ(difference(padded(text), [name] { return name; }), "") << text << " opening " << name;
        EXPECT_EQ(difference(padded(text), [&turn] { return ++turn % 2 ? "b" : nullptr; }), "") << text;
    }
}

// Random texts built from pieces of markup, most of them well formed, some bent: each is read
// with random choices of what to open, also with bounds at and below its real nesting and
// attribute count.
TEST(XmlStream, ReadsRandomTextsAsTheWholeParse) {
    const std::vector<std::string> names{"a", "b", "c", "PLMXML", "ProductDef", "InstanceGraph"};
    const std::vector<std::string> noise{"<",
                                         ">",
                                         "/>",
                                         "</",
                                         "'",
                                         "\"",
                                         "=",
                                         " ",
                                         "\n",
                                         "&",
                                         "&amp;",
                                         "&#x41;",
                                         "&#;",
                                         "&#x;",
                                         "<!--",
                                         "-->",
                                         "<![CDATA[",
                                         "]]>",
                                         "<?xml version='1.0'?>",
                                         "<?xml encoding='latin1'?>",
                                         "<?xml encoding='utf-8'?>",
                                         "<!DOCTYPE a>",
                                         "\xEF\xBB\xBF",
                                         "\xC3\xA9",
                                         "\xF0",
                                         "<1",
                                         "x",
                                         " x='1'",
                                         "</a>",
                                         "</b >"};
    std::mt19937 random(20261222);
    const auto below = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };

    std::function<void(std::string&, int)> element = [&](std::string& text, int depth) {
        const std::string& name = names[below(names.size())];
        text += "<" + name;
        for (std::size_t k = below(3); k > 0; --k)
            text += " " + std::string(1, static_cast<char>('p' + below(4))) + "='v" + std::to_string(below(9)) + "'";
        if (depth > 4 || below(4) == 0) {
            text += "/>";
            return;
        }
        text += ">";
        for (std::size_t k = below(5); k > 0; --k) {
            switch (below(6)) {
            case 0:
                text += " some text ";
                break;
            case 1:
                text += "<!-- note -->";
                break;
            case 2:
                text += "<![CDATA[ <x> ]]>";
                break;
            default:
                element(text, depth + 1);
                break;
            }
            if (below(3) == 0) text += "\n";
        }
        text += "</" + name + (below(5) == 0 ? " >" : ">");
    };

    int differences = 0;
    for (int round = 0; round < 20000 && differences < 5; ++round) {
        std::string text;
        if (below(3) == 0) text += "<?xml version=\"1.0\"?>\n";
        element(text, 0);
        if (below(4) == 0) text += below(2) ? "<!-- tail -->" : "<c/>";
        for (std::size_t edits = below(4); edits > 0 && !text.empty(); --edits) {
            const std::size_t at = below(text.size());
            switch (below(3)) {
            case 0:
                text.insert(at, noise[below(noise.size())]);
                break;
            case 1:
                text.erase(at, 1 + below(4));
                break;
            default:
                text.insert(at, text.substr(at, below(12)));
                break;
            }
        }
        const auto chooser = [&]() -> const char* {
            const std::size_t pick = below(names.size() + 2);
            return pick < names.size() ? names[pick].c_str() : nullptr;
        };
        std::string found = difference(padded(text), chooser);
        if (found.empty()) found = limitDifference(padded(text), chooser);
        if (!found.empty()) {
            ++differences;
            ADD_FAILURE() << found << "\n  text: " << text;
        }
    }
}

// Texts far longer than the stretch the stream lets the parser read a child in uncounted: the
// stretch ends anywhere, inside a name, a value, a multi-byte character, an entity or an end
// tag, and children longer than it, or holding more start tags or attributes than the bounds
// allow, are read counted. Whole and bent (cut short, a byte changed), the stream reads each
// text as the parser does, under the document's bounds and without any.
TEST(XmlStream, ReadsLongTextsAsTheWholeParse) {
    std::mt19937 random(20261225);
    const auto below = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    // Character references are few: the parser looks for the end of each in the rest of the text.
    const std::vector<std::string> words{
        "w",  "0.5 -1e3", "&amp;",      "\xC3\xA9",         "\xE2\x82\xAC", "\xF0\x9F\x99\x82",
        "  ", "\n",       "<!-- c -->", "<![CDATA[ <x> ]]>"};
    const auto someWords = [&](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) text += below(500) ? words[below(words.size())] : "&#x41;&#65;";
        return text;
    };
    std::function<void(std::string&, int)> child = [&](std::string& text, int depth) {
        text += "<c a='" + someWords(below(4)) + "' b=\"" + someWords(below(3)) + "\"";
        for (std::size_t k = below(3); k > 0; --k) text += " x" + std::to_string(k) + "='1'";
        if (below(5) == 0) {
            text += "/>";
            return;
        }
        text += ">";
        const std::size_t size = below(20);
        switch (below(20)) {
        case 0:
            text += std::string(70000, 'w') + someWords(3);  // longer than any stretch
            break;
        case 1:
            for (int i = 0; i < 1200; ++i) text += "<d/>";  // more start tags than levels are left
            break;
        case 3:
            for (int i = 0; i < 1001; ++i) text += "<d>";  // nested deeper than the bound
            for (int i = 0; i < 1001; ++i) text += "</d>";
            break;
        case 2:
            text += "<e";
            for (int i = 0; i < 1200; ++i) text += " v" + std::to_string(i) + "='1'";  // more attributes
            text += "/>";
            break;
        default:
            for (std::size_t k = 0; k < size; ++k) {
                if (depth < 3 && below(3) == 0)
                    child(text, depth + 1);
                else
                    text += someWords(1 + below(4));
            }
            break;
        }
        text += below(4) ? "</c>" : "</c \n>";
    };
    for (int round = 0; round < 4; ++round) {
        std::string text = "<r>";
        while (text.size() < 150000) child(text, 0);
        text += "</r>";
        std::vector<std::string> texts{text};
        for (int bent = 0; bent < 4; ++bent) {
            std::string changed = text;
            const std::size_t at = below(changed.size());
            if (bent == 0)
                changed.resize(at);
            else
                changed[at] = "<>='\"&/\xF0"[below(8)];
            texts.push_back(changed);
        }
        for (const std::string& candidate : texts) {
            const std::string withPadding = padded(candidate);
            EXPECT_EQ(difference(withPadding, [] { return nullptr; }), "") << "round " << round;
            Streamed root;
            bool passed = false;
            const bool streamed = stream(
                withPadding, [] { return nullptr; }, root, 1000, 1000, &passed);
            TiXmlDocument whole;
            whole.Parse(withPadding.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
            unsigned int depth = 0;
            unsigned int attributes = 0;
            measure(whole, 1, depth, attributes);
            const bool within = !whole.Error() && whole.RootElement() && depth <= 1000 && attributes <= 1000;
            EXPECT_EQ(streamed, within) << "round " << round;
            if (within) {
                EXPECT_TRUE(sameTree(root, *whole.RootElement())) << "round " << round;
            }
        }
    }
}

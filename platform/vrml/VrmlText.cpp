#include "platform/vrml/VrmlText.h"

#include <algorithm>
#include <map>
#include <set>
#include <sys/stat.h>
#include <vector>
#include <zlib.h>

namespace znHostState {

bool readGeometryText(const std::string& path, const VrmlLimits& limits, std::string& text, std::string& why) {
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0) {
        why = "no such file";
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        why = "not a regular file";
        return false;
    }
    // gzread reads gzip-compressed and plain files alike.
    struct Input {
        gzFile file;
        ~Input() {  // closed on every way out, running out of memory included
            if (file) gzclose(file);
        }
        int close() {
            const int closed = gzclose(file);
            file = nullptr;
            return closed;
        }
    } input{gzopen(path.c_str(), "rb")};
    if (!input.file) {
        why = "cannot open the file";
        return false;
    }
    text.clear();
    char buffer[1 << 16];
    for (;;) {
        const int got = gzread(input.file, buffer, sizeof buffer);
        if (got < 0) {
            int code = 0;
            const char* message = gzerror(input.file, &code);
            why = std::string("cannot read the file: ") + (message ? message : "read error");
            return false;
        }
        if (got == 0) break;
        if (text.size() + std::size_t(got) > limits.maxTextBytes) {
            why = "the file is too large";
            return false;
        }
        text.append(buffer, std::size_t(got));
    }
    const int closed = input.close();
    if (closed == Z_BUF_ERROR) {
        why = "the compressed data is truncated";
        return false;
    }
    if (closed != Z_OK) {
        why = "the compressed data is broken";
        return false;
    }
    return true;
}

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == '\f' || c == '\v';
}
bool isDelimiter(char c) {
    return isSpace(c) || c == '{' || c == '}' || c == '[' || c == ']' || c == '"' || c == '#';
}

/// The size of a prototype's body, or of the file's top level, with every prototype it
/// instantiates and every shared node it uses counted in full.
struct Expansion {
    int depth = 0;   ///< deepest nesting, relative to the body
    long nodes = 0;  ///< nodes, prototypes and shared uses expanded
};

/// A prototype being defined, or the file's top level ([0] of the scope stack).
struct Scope {
    std::string name;
    int startDepth = 0;   ///< nesting depth at the PROTO keyword
    int bodyDepth = 1;    ///< nesting depth of the interface's and the body's contents
    bool opened = false;  ///< the body's brace was seen
    Expansion size;
};

/// The parser spends about four times as long on a node it copies into an instance of a
/// prototype as on one it reads.
constexpr long instanceWeight = 4;

/// Checks the text in one pass. The parser builds every prototype's body while it reads the
/// definition, instantiating the prototypes the body uses then, whether or not the file ever uses
/// the prototype; and the converter walks a shared node once per use. So each definition is
/// sized when its body closes, from the sizes of the prototypes it uses, and the sum over all
/// definitions and the top level is bounded: that is what the parser and the converter build.
class Checker {
public:
    Checker(const VrmlLimits& limits, std::string& why, std::set<std::string>* nodeTypes)
        : limits(limits), why(why), nodeTypes(nodeTypes) {}

    bool run(const std::string& text);

private:
    bool fail(const std::string& reason) {
        if (why.empty()) why = reason;
        return false;
    }
    bool word(const std::string& token);
    bool open(char c);
    bool close(char c);
    /// Counts `expansion`, met at relative depth `at` of the current scope, into it, and into the
    /// total `weight` times.
    bool grow(int at, const Expansion& expansion, long weight = 1);
    bool isBeingDefined(const std::string& name) const;

    const VrmlLimits& limits;
    std::string& why;
    std::set<std::string>* nodeTypes;

    int depth = 0;
    std::string brackets;  ///< the brackets open, innermost last
    std::string previous;  ///< the last word, when it came right before the current token
    enum class Expect { Nothing, DefName, UseName, ProtoName } expect = Expect::Nothing;
    std::string pendingDef;  ///< a DEF name waiting for its node's brace

    // DEF/USE: each DEF creates a binding; a USE of a binding whose node is still open is a cycle.
    long nextBinding = 0;
    std::map<std::string, long> binding;
    struct OpenDef {
        long binding;
        int depth;          ///< depth of its node's brace
        std::size_t scope;  ///< the scope the node is written in
        long nodesBefore;   ///< that scope's size before the node
    };
    std::vector<OpenDef> openDefs;
    std::set<long> openBindings;
    std::map<long, long> bindingNodes;  ///< nodes below a closed DEF, expanded

    std::vector<Scope> scopes;                ///< [0] is the top level; the rest are open prototypes
    std::map<std::string, Expansion> protos;  ///< the latest definition of each closed prototype
    long total = 0;  ///< every scope's expanded nodes, copies weighed: what the parser and the converter build
};

bool Checker::run(const std::string& text) {
    scopes.push_back(Scope{});
    scopes.back().opened = true;
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const char c = text[i];
        if (isSpace(c)) {
            ++i;
            continue;
        }
        if (c == '#') {
            while (i < size && text[i] != '\n' && text[i] != '\r') ++i;
            continue;
        }
        if (c == '"') {
            for (++i; i < size && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            if (i >= size) return fail("a string is not closed");
            ++i;
            previous.clear();
            expect = Expect::Nothing;
            continue;
        }
        if (c == '{' || c == '[') {
            if (!open(c)) return false;
            ++i;
            continue;
        }
        if (c == '}' || c == ']') {
            if (!close(c)) return false;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < size && !isDelimiter(text[end])) ++end;
        if (!word(text.substr(i, end - i))) return false;
        i = end;
    }
    return true;
}

bool Checker::grow(int at, const Expansion& expansion, long weight) {
    Expansion& size = scopes.back().size;
    size.depth = std::max(size.depth, at + expansion.depth);
    size.nodes += expansion.nodes;
    total += expansion.nodes * weight;
    if (size.depth > limits.maxNesting) return fail("the file is nested too deeply");
    if (total > limits.maxExpandedNodes) return fail("the file expands to too many nodes");
    return true;
}

bool Checker::isBeingDefined(const std::string& name) const {
    for (std::size_t i = 1; i < scopes.size(); ++i)
        if (scopes[i].name == name) return true;
    return false;
}

bool Checker::word(const std::string& token) {
    switch (expect) {
    case Expect::DefName:
        pendingDef = token;
        expect = Expect::Nothing;
        previous.clear();
        return true;
    case Expect::UseName: {
        auto found = binding.find(token);
        if (found != binding.end() && openBindings.count(found->second)) return fail("a node uses itself");
        expect = Expect::Nothing;
        previous.clear();
        // A shared node is walked once per use: uses of uses multiply.
        if (found != binding.end()) return grow(0, Expansion{0, bindingNodes[found->second]});
        return true;
    }
    case Expect::ProtoName: {
        Scope scope;
        scope.name = token;
        scope.startDepth = depth;
        scope.bodyDepth = depth + 1;
        scopes.push_back(scope);
        expect = Expect::Nothing;
        previous.clear();
        return true;
    }
    case Expect::Nothing:
        break;
    }
    if (token == "EXTERNPROTO") return fail("it refers to another file (EXTERNPROTO)");
    if (token == "DEF")
        expect = Expect::DefName;
    else if (token == "USE")
        expect = Expect::UseName;
    else if (token == "PROTO")
        expect = Expect::ProtoName;
    previous = token;
    return true;
}

bool Checker::open(char c) {
    Scope& scope = scopes.back();
    const int inside = depth + 2 - scope.bodyDepth;  // the relative depth inside this bracket
    brackets.push_back(c);
    if (c == '{') {
        if (previous == "File") return fail("it refers to another file (File)");
        if (scopes.size() > 1 && !scope.opened && depth == scope.startDepth) {
            scope.opened = true;  // the prototype's body
        } else {
            if (!pendingDef.empty()) {
                const long id = nextBinding++;
                binding[pendingDef] = id;
                openBindings.insert(id);
                openDefs.push_back(OpenDef{id, depth + 1, scopes.size() - 1, scope.size.nodes});
                pendingDef.clear();
            }
            if (!grow(inside, Expansion{0, 1})) return false;
            if (!previous.empty()) {
                if (isBeingDefined(previous)) return fail("a prototype instantiates itself");
                auto used = protos.find(previous);
                // The instance's brace stands where the body's brace stood in the definition.
                if (used != protos.end() && !grow(inside - 1, used->second, instanceWeight)) return false;
                if (used == protos.end() && nodeTypes) nodeTypes->insert(previous);
            }
        }
    }
    ++depth;
    if (depth > limits.maxNesting) return fail("the file is nested too deeply");
    scope.size.depth = std::max(scope.size.depth, inside);
    previous.clear();
    expect = Expect::Nothing;
    return true;
}

bool Checker::close(char c) {
    if (depth == 0 || brackets.back() != (c == '}' ? '{' : '[')) return fail(std::string("an unmatched '") + c + "'");
    brackets.pop_back();
    if (scopes.size() > 1 && depth == scopes.back().startDepth)
        return fail("a prototype's definition is not closed");  // the brace belongs around it
    if (!openDefs.empty() && openDefs.back().depth == depth && c == '}') {
        const OpenDef& done = openDefs.back();
        openBindings.erase(done.binding);
        bindingNodes[done.binding] = scopes[done.scope].size.nodes - done.nodesBefore;
        openDefs.pop_back();
    }
    --depth;
    if (scopes.size() > 1 && c == '}' && scopes.back().opened && depth == scopes.back().startDepth) {
        protos[scopes.back().name] = scopes.back().size;
        scopes.pop_back();
    }
    previous.clear();
    expect = Expect::Nothing;
    return true;
}

}  // namespace

bool checkVrmlText(const std::string& text, const VrmlLimits& limits, std::string& why,
                   std::set<std::string>* nodeTypes) {
    if (text.compare(0, 10, "#VRML V1.0") != 0 && text.compare(0, 10, "#VRML V2.0") != 0) {
        why = "not a VRML file";
        return false;
    }
    Checker checker(limits, why, nodeTypes);
    return checker.run(text);
}

}  // namespace znHostState

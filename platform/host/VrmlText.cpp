#include "platform/host/VrmlText.h"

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
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) {
        why = "cannot open the file";
        return false;
    }
    text.clear();
    char buffer[1 << 16];
    for (;;) {
        const int got = gzread(file, buffer, sizeof buffer);
        if (got < 0) {
            int code = 0;
            const char* message = gzerror(file, &code);
            why = std::string("cannot read the file: ") + (message ? message : "read error");
            gzclose(file);
            return false;
        }
        if (got == 0) break;
        if (text.size() + std::size_t(got) > limits.maxTextBytes) {
            why = "the file is too large";
            gzclose(file);
            return false;
        }
        text.append(buffer, std::size_t(got));
    }
    const int closed = gzclose(file);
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

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == '\f' || c == '\v'; }
bool isDelimiter(char c) { return isSpace(c) || c == '{' || c == '}' || c == '[' || c == ']' || c == '"' || c == '#'; }

/// What a prototype body (or the file's top level) instantiates.
struct Scope {
    std::string name;
    int startDepth = 0;  ///< nesting depth at the PROTO keyword
    int bodyDepth = 1;   ///< nesting depth of the interface's and the body's contents
    bool opened = false; ///< the body's brace was seen
    int maxDepth = 0;    ///< deepest nesting reached, relative to bodyDepth
    long nodes = 0;      ///< nodes written in the scope itself
    std::vector<std::pair<std::string, int>> uses;  ///< prototype instantiated, at relative depth
};

struct Expansion {
    int depth;
    long nodes;
};

class Checker {
public:
    Checker(const VrmlLimits& limits, std::string& why) : limits(limits), why(why) {}

    bool run(const std::string& text);

private:
    bool fail(const std::string& reason) {
        if (why.empty()) why = reason;
        return false;
    }
    bool word(const std::string& token);
    bool open(char c);
    bool close(char c);
    bool expand(const std::string& name, int base, Expansion& result, std::set<std::string>& active);

    const VrmlLimits& limits;
    std::string& why;

    int depth = 0;
    std::string previous;     ///< the last word, when it came right before the current token
    enum class Expect { Nothing, DefName, UseName, ProtoName } expect = Expect::Nothing;
    std::string pendingDef;   ///< a DEF name waiting for its node's brace

    // DEF/USE: each DEF creates a binding; a USE of a binding whose node is still open is a cycle.
    long nextBinding = 0;
    std::map<std::string, long> binding;
    struct OpenDef {
        long binding;
        int depth;       ///< depth of its node's brace
        long nodesBefore;
    };
    std::vector<OpenDef> openDefs;
    std::set<long> openBindings;
    std::map<long, long> bindingNodes;  ///< nodes below a closed DEF, shared uses counted out
    long sharedNodes = 0;               ///< nodes in the file with every USE counted out

    std::vector<Scope> scopes;  ///< [0] is the top level; the rest are open prototypes
    std::map<std::string, Scope> protos;
    std::map<std::string, Expansion> expanded;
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

    Expansion top{};
    std::set<std::string> active;
    scopes.resize(1);
    protos["\n"] = scopes[0];  // the top level under a name no prototype can have
    if (!expand("\n", 0, top, active)) return false;
    if (top.depth > limits.maxNesting) return fail("the file is nested too deeply");
    if (top.nodes > limits.maxExpandedNodes) return fail("the file expands to too many nodes");
    return true;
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
        if (found != binding.end()) {
            // A shared node is traversed once per use: uses of uses multiply.
            sharedNodes += bindingNodes[found->second];
            if (sharedNodes > limits.maxExpandedNodes) return fail("the file expands to too many nodes");
        }
        expect = Expect::Nothing;
        previous.clear();
        return true;
    }
    case Expect::ProtoName: {
        Scope scope;
        scope.name = token;
        scope.startDepth = depth;
        scope.bodyDepth = depth + 1;
        scopes.push_back(scope);
        protos[token];  // known from here on, so its own body can refer to it
        expect = Expect::Nothing;
        previous.clear();
        return true;
    }
    case Expect::Nothing:
        break;
    }
    if (token == "EXTERNPROTO") return fail("it refers to another file (EXTERNPROTO)");
    if (token == "DEF") expect = Expect::DefName;
    else if (token == "USE") expect = Expect::UseName;
    else if (token == "PROTO") expect = Expect::ProtoName;
    previous = token;
    return true;
}

bool Checker::open(char c) {
    Scope& scope = scopes.back();
    if (c == '{') {
        if (++sharedNodes > limits.maxExpandedNodes) return fail("the file expands to too many nodes");
        if (previous == "File") return fail("it refers to another file (File)");
        if (scopes.size() > 1 && !scope.opened && depth == scope.startDepth) {
            scope.opened = true;  // the prototype's body
        } else {
            ++scope.nodes;
            if (!previous.empty() && protos.count(previous))
                scope.uses.emplace_back(previous, depth + 1 - scope.bodyDepth);
        }
        if (!pendingDef.empty()) {
            const long id = nextBinding++;
            binding[pendingDef] = id;
            openBindings.insert(id);
            openDefs.push_back(OpenDef{id, depth + 1, sharedNodes - 1});
            pendingDef.clear();
        }
    }
    ++depth;
    if (depth > limits.maxNesting) return fail("the file is nested too deeply");
    scope.maxDepth = std::max(scope.maxDepth, depth + 1 - scope.bodyDepth);
    previous.clear();
    expect = Expect::Nothing;
    return true;
}

bool Checker::close(char c) {
    if (depth == 0) return fail(std::string("an unmatched '") + c + "'");
    if (!openDefs.empty() && openDefs.back().depth == depth && c == '}') {
        const OpenDef& done = openDefs.back();
        openBindings.erase(done.binding);
        bindingNodes[done.binding] = sharedNodes - done.nodesBefore;
        openDefs.pop_back();
    }
    --depth;
    if (scopes.size() > 1 && c == '}' && scopes.back().opened && depth == scopes.back().startDepth) {
        Scope done = scopes.back();
        scopes.pop_back();
        protos[done.name] = done;
        expanded.erase(done.name);
    }
    previous.clear();
    expect = Expect::Nothing;
    return true;
}

/// The nesting depth and node count of `name` once every prototype it uses is expanded.
bool Checker::expand(const std::string& name, int base, Expansion& result, std::set<std::string>& active) {
    // Every use sits at least one level deeper, so `base` bounds the recursion here too.
    if (base > limits.maxNesting) return fail("the file is nested too deeply");
    auto done = expanded.find(name);
    if (done != expanded.end()) {
        result = done->second;
        return true;
    }
    if (!active.insert(name).second) return fail("a prototype instantiates itself");
    const Scope& scope = protos[name];
    Expansion total{scope.maxDepth, scope.nodes};
    for (const auto& use : scope.uses) {
        Expansion inner{};
        if (!expand(use.first, base + use.second, inner, active)) return false;
        total.depth = std::max(total.depth, use.second + inner.depth);
        total.nodes += inner.nodes;
        if (total.depth > limits.maxNesting) return fail("the file is nested too deeply");
        if (total.nodes > limits.maxExpandedNodes) return fail("the file expands to too many nodes");
    }
    active.erase(name);
    expanded[name] = total;
    result = total;
    return true;
}

}  // namespace

bool checkVrmlText(const std::string& text, const VrmlLimits& limits, std::string& why) {
    if (text.compare(0, 10, "#VRML V1.0") != 0 && text.compare(0, 10, "#VRML V2.0") != 0) {
        why = "not a VRML file";
        return false;
    }
    Checker checker(limits, why);
    return checker.run(text);
}

}  // namespace znHostState

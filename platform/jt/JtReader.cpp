/*
 * Turns a JT file, and the files its partitions name, into one Model of nodes, meshes and
 * materials. The entry points wrap the first file in a LoadedFile and hand it to a Reader, which
 * inflates its scene graph and walks it recursively, passing material and unit scale down. Shapes
 * are decoded when the walk first reaches them and then shared through caches in each file; a
 * partition node opens another file and the walk goes on into the same model. Counters and cycle
 * checks span all files of one read. A broken bound ends the read with an empty model, while a
 * partition file that cannot be opened costs only its branch and leaves a note.
 */
#include "platform/jt/JtReader.h"

#include "platform/jt/JtFile.h"
#include "platform/jt/JtSceneGraph.h"
#include "platform/jt/JtShapeLod.h"

#include "platform/paths/LocationPolicy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <climits>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace jt {

// Counts what is placed, not what is stored: a mesh of 100 triangles used by three nodes adds 300.
std::size_t Model::triangleCount() const {
    std::size_t count = 0;
    for (const Node& node : nodes)
        if (node.mesh >= 0) count += meshes[std::size_t(node.mesh)].triangleCount();
    return count;
}

// Case and white space are dropped before the lookup, and a singular is tried again with an "s": "
// Meter " becomes "meter", then "meters", and gives 1000. Unknown or empty units give 0, which
// callers take as "keep the scale inherited so far".
double millimetresPer(const std::string& units) {
    std::string key;
    for (char c : units)
        if (!std::isspace(static_cast<unsigned char>(c))) key += char(std::tolower(static_cast<unsigned char>(c)));
    static const std::map<std::string, double> table = {
        {"micrometers", 0.001}, {"millimeters", 1.0}, {"centimeters", 10.0}, {"decimeters", 100.0},
        {"meters", 1000.0},     {"kilometers", 1e6},  {"mils", 0.0254},      {"inches", 25.4},
        {"feet", 304.8},        {"yards", 914.4},     {"miles", 1609344.0},
    };
    auto found = table.find(key);
    if (found == table.end() && !key.empty() && key.back() != 's') found = table.find(key + "s");
    return found == table.end() ? 0.0 : found->second;
}

namespace {

/// The most attribute and child references followed in one read, however often a node is shared.
constexpr std::size_t maxWork = std::size_t(1) << 25;

/// One JT file held for the read: its bytes, frame, scene graph and decoded shapes.
struct LoadedFile {
    std::string path;
    std::string folder;
    std::vector<std::uint8_t> bytes;  ///< the file's bytes when read here
    // Points either into `bytes` or at a buffer the caller owns. It has to be set after `bytes` is
    // filled, since resizing the vector may move its storage.
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    File file;
    SceneGraph graph;
    // The scale is part of the key because it is multiplied into the stored positions: one segment
    // reached under both millimetres and inches makes two meshes. The value -1 records a shape
    // that gave nothing to show.
    std::map<std::pair<std::uint64_t, double>, int> meshes;  ///< (segment offset, scale) -> mesh
    std::unordered_map<std::int32_t, int> materials;         ///< attribute id -> material
    std::optional<Kelo::Paths::LocationPolicy> policy;       ///< of its folder, made when a partition asks
};

/// Keeps the vertices that a triangle or a segment uses, in their order.
void dropUnusedVertices(Mesh& mesh) {
    const std::size_t count = mesh.vertexCount();
    // UINT32_MAX marks an unused vertex and 0 a used one, until the next pass replaces each 0 with
    // the vertex's new number.
    std::vector<std::uint32_t> renumbered(count, UINT32_MAX);
    for (std::uint32_t i : mesh.indices) renumbered[i] = 0;
    for (std::uint32_t i : mesh.lines) renumbered[i] = 0;
    std::uint32_t kept = 0;
    // With vertices 0, 2 and 3 of four in use, the slots go from 0, MAX, 0, 0 to 0, MAX, 1, 2.
    // Each slot is visited once, so the first vertex may keep 0 as its real number.
    for (std::uint32_t& slot : renumbered)
        if (slot == 0) slot = kept++;
    if (kept == count) return;
    const bool normals = mesh.normals.size() == mesh.positions.size();
    // Moving in place works because a new number is never above the old one: going upwards, a
    // write lands only on a vertex already moved or on one that is dropped.
    for (std::size_t v = 0; v < count; ++v) {
        if (renumbered[v] == UINT32_MAX) continue;
        for (int k = 0; k < 3; ++k) {
            mesh.positions[renumbered[v] * 3 + k] = mesh.positions[v * 3 + k];
            if (normals) mesh.normals[renumbered[v] * 3 + k] = mesh.normals[v * 3 + k];
        }
    }
    mesh.positions.resize(std::size_t(kept) * 3);
    if (normals) mesh.normals.resize(std::size_t(kept) * 3);
    // Each index was marked above, so none of them can map to UINT32_MAX.
    for (std::uint32_t& i : mesh.indices) i = renumbered[i];
    for (std::uint32_t& i : mesh.lines) i = renumbered[i];
}

/// A path from the root ("/", "\\") or a drive ("C:").
bool isAbsolute(const std::string& path) {
    return !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
}

/// A partition's file name as a path: separators made "/", joined to `folder` unless absolute.
std::string partitionPath(const std::string& folder, const std::string& name) {
    std::string path = name;
    for (char& c : path)
        if (c == '\\') c = '/';
    // With the folder "/data/", the name "sub\a.jt" becomes "/data/sub/a.jt", while "C:\a.jt"
    // becomes "C:/a.jt" and is not joined. The folder is put in front as it is, so it has to end
    // with a separator or be empty.
    return isAbsolute(path) ? path : folder + path;
}

/// `path` made absolute against the working folder, for the location policy.
std::string absolutePath(const std::string& path) {
    if (isAbsolute(path)) return path;
    char working[PATH_MAX];
    return ::getcwd(working, sizeof working) ? std::string(working) + "/" + path : path;
}

// Keeps the last separator so that a name can be appended directly: "/a/b.jt" gives "/a/", and
// "b.jt" gives an empty string.
std::string folderOf(const std::string& path) {
    const auto separator = path.find_last_of("/\\");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

class Reader {
public:
    Reader(const ReadOptions& options, const FileSource& source, const FileIdentifier& identify, Model& model,
           std::vector<std::string>& notes)
        : options(options), source(source), identify(identify), model(model), notes(notes) {}

    bool readRoot(std::unique_ptr<LoadedFile> root, std::string& version) {
        LoadedFile* file = root.get();
        if (!open(*file, version)) return false;
        // Has to come before the walk, because rootPolicy takes the first entry as the root file.
        // Moving the pointer leaves the object where it is, so `file` stays valid.
        files.push_back(std::move(root));
        model.nodes.emplace_back();
        onPath.insert(keyOf(file->path));
        // The walk starts at model node 0, made just above, with no material and a scale of 1, so
        // coordinates count as millimetres until some node names its units.
        if (!visit(*file, file->graph.root, 0, Inherited{-1, 1.0}, 0, 0)) return false;
        // Runs after the walk so that the files opened for partitions are covered too.
        for (const auto& f : files) noteBrepOnly(*f);
        return true;
    }

    ReadError why;

private:
    // Handed down by value: a node's material and units reach its descendants but not its
    // siblings.
    struct Inherited {
        int material;
        double scale;
    };

    bool open(LoadedFile& f, std::string& version) {
        if (!f.file.open(f.data, f.size, why)) {
            // The version is given back on failure as well, so that the result can still report
            // it.
            version = f.file.version();
            return false;
        }
        version = f.file.version();
        const Segment* lsg = f.file.find(f.file.sceneGraphSegment());
        if (!lsg)
            return why = ReadError(ReadErrorKind::SegmentMissing,
                                   "the file names a scene graph segment that its table of contents lacks"),
                   false;
        std::vector<std::uint8_t> storage;
        ByteReader elements;
        if (!inflate(f, *lsg, storage, elements)) return false;
        if (readSceneGraph(elements, f.graph, why, f.file.formatVersion())) return true;
        why.inSegment(lsg->type, lsg->offset);
        return false;
    }

    /// A segment's elements, its inflated bytes counted against the bound of the whole read.
    bool inflate(const LoadedFile& f, const Segment& segment, std::vector<std::uint8_t>& storage, ByteReader& out) {
        // The inner min keeps the unsigned subtraction from wrapping: once the total has reached
        // the bound, 0 bytes are left. The segment then gets the smaller of this remainder and the
        // bound for a single segment.
        const std::uint64_t left = options.maxInflatedBytes - std::min(options.maxInflatedBytes, inflated);
        const std::size_t limit = std::size_t(std::min<std::uint64_t>(left, maxInflatedBytes));
        if (!f.file.elements(segment, storage, out, why, limit)) {
            // When the remainder of the whole read was the tighter limit, the error is reworded to
            // name the total; otherwise the message would show the small remainder as if it were
            // the bound.
            if (limit < maxInflatedBytes && why.kind == ReadErrorKind::BoundExceeded)
                why = ReadError(ReadErrorKind::BoundExceeded, "the segments inflate to more than {limit} bytes in all",
                                0, options.maxInflatedBytes);
            why.inSegment(segment.type, segment.offset);
            return false;
        }
        inflated += storage.size();
        return true;
    }

    // Made on first use from the first file's folder. Nested partitions are measured against that
    // folder too, not only against the folder of the file that names them.
    const Kelo::Paths::LocationPolicy& rootPolicy() {
        LoadedFile& root = *files.front();
        if (!root.policy) root.policy.emplace(absolutePath(root.folder));
        return *root.policy;
    }

    /// The key a file is known by: its identity on disk when that can be told, else its path.
    std::string keyOf(const std::string& path) const {
        // With an identity, two spellings of one path share a key, so the file is loaded once and
        // a cycle through another spelling is still noticed. The leading '\1' sets such keys apart
        // from ordinary paths.
        FileIdentity id;
        if (identify && identify(path, id)) return '\1' + std::to_string(id.device) + ':' + std::to_string(id.inode);
        return path;
    }

    // Shared nodes are visited again for each parent, so the same line may come up many times;
    // only the first is kept.
    void note(std::string line) {
        for (const std::string& known : notes)
            if (known == line) return;
        notes.push_back(std::move(line));
    }

    static std::string nameOf(const LoadedFile& f) {
        // A path ending in a line break is the mark readBytes gives to data without a file name.
        return f.path.empty() || f.path.back() == '\n' ? std::string("the file") : "'" + f.path + "'";
    }

    /// A file whose shapes are kept as B-rep alone shows nothing: say so.
    void noteBrepOnly(const LoadedFile& f) {
        bool brep = false, tessellated = false;
        for (const Segment& s : f.file.allSegments()) {
            brep |= s.type == 2 || s.type == 17 || s.type == 30 || s.type == 32;
            tessellated |= s.type >= 6 && s.type <= 16;
        }
        if (brep && !tessellated) note(nameOf(f) + " holds B-rep only, which is not tessellated here");
    }

    // Parent and child are passed as indices because emplace_back may move the whole vector, which
    // invalidates references to its nodes.
    bool newNode(std::uint32_t parent, std::uint32_t& index) {
        if (model.nodes.size() >= options.maxNodes)
            return why = ReadError(ReadErrorKind::BoundExceeded, "the scene has more than {limit} nodes", 0,
                                   options.maxNodes),
                   false;
        index = std::uint32_t(model.nodes.size());
        model.nodes.emplace_back();
        model.nodes[parent].children.push_back(index);
        return true;
    }

    bool visit(LoadedFile& f, std::int32_t id, std::uint32_t out, Inherited state, int depth, int fileDepth) {
        // Counts visits, not distinct nodes: a node shared by ten parents counts ten times.
        // Without this, a small graph with sharing on many levels could unfold exponentially.
        if (++visits > options.maxNodes)
            return why = ReadError(ReadErrorKind::BoundExceeded, "the scene graph unfolds to more than {limit} nodes",
                                   0, options.maxNodes),
                   false;
        if (depth > options.maxDepth)
            return why = ReadError(ReadErrorKind::BoundExceeded, "the scene graph is nested deeper than {limit}", depth,
                                   std::uint64_t(options.maxDepth)),
                   false;
        const auto found = f.graph.nodes.find(id);
        if (found == f.graph.nodes.end()) return true;  // a reference to nothing is skipped
        const SceneGraph::GraphNode& node = found->second;
        if (node.flags & 0x1) return true;  // ignored subgraph
        // Bounds the lists themselves, since one visit may run through a very long list of
        // attributes, and a shared node does so again each time.
        work += node.attributes.size() + node.children.size();
        if (work > maxWork) return why = tooMuchWork(), false;
        // Ids are unique only within a file, so the file is part of the key. The key is removed
        // after the visit: a node may recur in sibling branches, but not below itself.
        const auto key = std::make_pair(&f, id);
        if (!stack.insert(key).second)
            return why = ReadError(ReadErrorKind::SceneGraphMalformed,
                                   "the scene graph node {count} refers back to an ancestor", id),
                   false;
        const bool done = visitNode(f, id, node, out, state, depth, fileDepth);
        stack.erase(key);
        return done;
    }

    bool visitNode(LoadedFile& f, std::int32_t id, const SceneGraph::GraphNode& node, std::uint32_t out,
                   Inherited state, int depth, int fileDepth) {
        const SceneGraph::NodeProperties& properties = f.graph.propertiesOf(id);
        if (!properties.units.empty()) {
            const double scale = millimetresPer(properties.units);
            if (scale > 0) state.scale = scale;
        }
        const float* matrix = nullptr;
        // Attributes apply in order, so the last material and the last transform win. A material
        // found here also replaces the inherited one for the whole subtree.
        for (std::int32_t attributeId : node.attributes) {
            const auto a = f.graph.attributes.find(attributeId);
            if (a == f.graph.attributes.end() || (a->second.stateFlags & 0x04)) continue;
            if (a->second.kind == SceneGraph::AttributeKind::material) state.material = material(f, attributeId);
            if (a->second.kind == SceneGraph::AttributeKind::transform) matrix = a->second.matrix;
        }
        if (node.kind == SceneGraph::NodeKind::pointShape) {
            note(nameOf(f) + " has point sets, which are not read");
            return true;
        }
        const bool isShape = node.kind == SceneGraph::NodeKind::shape ||
                             node.kind == SceneGraph::NodeKind::triStripShape ||
                             node.kind == SceneGraph::NodeKind::polylineShape;
        float placed[16];
        if (matrix) {
            std::copy(matrix, matrix + 16, placed);
            // Only the translation is a length and needs converting: 2 inches become 50.8. The
            // work is done on a copy, because the same graph node may be reached again under
            // another scale.
            for (int i = 12; i < 15; ++i) placed[i] = float(placed[i] * state.scale);
            // Tested after scaling, since a finite value can leave the float range: 1e36 metres
            // would be 1e39 millimetres.
            if (!std::all_of(placed, placed + 16, [](float v) { return std::isfinite(v); })) {
                note(nameOf(f) + ": a transform that is not finite in millimetres leaves its node out");
                return true;
            }
        }
        std::string name = properties.name;
        // A node that adds nothing (no name, no matrix, no shape) lends its children to its parent.
        std::uint32_t here = out;
        // At depth 0 the node made by readRoot is used. A shape gets a node of its own even there,
        // because a node carries a single mesh. Since a matrix below depth 0 also forces a new
        // node, it can never end up on a parent and move its siblings.
        if ((depth > 0 && (!name.empty() || matrix)) || isShape) {
            if (!newNode(out, here)) return false;
        }
        // Valid only until the next newNode call, so the steps below pass on the index `here`
        // instead.
        Node& made = model.nodes[here];
        if (here != out || depth == 0) made.name = std::move(name);
        if (matrix) {
            made.hasMatrix = true;
            std::copy(placed, placed + 16, made.matrix);
        }
        if (isShape) return shape(f, properties, here, state);

        // A file's root may itself be a partition node; it is excluded so that its children are
        // walked instead of a file being opened for it.
        if (node.kind == SceneGraph::NodeKind::partition && id != f.graph.root && !node.fileName.empty())
            return partition(f, node.fileName, here, state, depth, fileDepth);
        // A level-of-detail node shows its finest level, a switch node its selected child.
        std::size_t first = 0, count = node.children.size();
        if (node.kind == SceneGraph::NodeKind::lod) count = std::min<std::size_t>(1, count);
        if (node.kind == SceneGraph::NodeKind::switchNode) {
            // Selecting child 2 of 5 gives first 2 and count 3, so the loop runs once. A selection
            // that is negative or past the end shows no child.
            const bool shown = node.selected >= 0 && std::size_t(node.selected) < count;
            first = shown ? std::size_t(node.selected) : 0;
            count = shown ? first + 1 : 0;
        }
        for (std::size_t i = first; i < count; ++i)
            if (!visit(f, node.children[i], here, state, depth + 1, fileDepth)) return false;
        return true;
    }

    // Adds a material to the model once per attribute and file, so that nodes sharing the
    // attribute share the index. Ids of different files may coincide, hence the map in each file.
    int material(LoadedFile& f, std::int32_t attributeId) {
        const auto known = f.materials.find(attributeId);
        if (known != f.materials.end()) return known->second;
        const int index = int(model.materials.size());
        model.materials.push_back(f.graph.attributes[attributeId].material);
        f.materials.emplace(attributeId, index);
        return index;
    }

    bool shape(LoadedFile& f, const SceneGraph::NodeProperties& properties, std::uint32_t out, const Inherited& state) {
        if (!properties.hasShape) return true;
        const Segment* segment = f.file.find(properties.shape);
        if (!segment)
            return why = ReadError(ReadErrorKind::SegmentMissing,
                                   "a shape names a segment that the table of contents lacks"),
                   false;
        const auto key = std::make_pair(segment->offset, state.scale);
        auto cached = f.meshes.find(key);
        if (cached == f.meshes.end()) {
            Mesh mesh;
            std::vector<std::uint8_t> storage;
            ByteReader elements;
            // The vertices a shape declares count against what is left to the file before they are decoded.
            const std::size_t left = options.maxTriangles - std::min(vertices, options.maxTriangles);
            if (!inflate(f, *segment, storage, elements)) return false;
            if (!readShapeLod(elements, mesh, why, f.file.formatVersion(), left))
                return why.inSegment(segment->type, segment->offset), false;
            // Counted as declared, so that vertices no triangle uses still count against the bound.
            triangles += mesh.triangleCount();
            vertices += mesh.vertexCount();
            dropUnusedVertices(mesh);
            // The same limit applies to the two totals separately. They grow only when a mesh is
            // decoded, so placing a cached mesh again costs nothing here.
            if (triangles > options.maxTriangles || vertices > options.maxTriangles)
                return why = ReadError(ReadErrorKind::BoundExceeded,
                                       "the shapes hold {count} triangles or vertices, more than {limit}",
                                       std::int64_t(std::max(triangles, vertices)), options.maxTriangles),
                       false;
            // Taken after the unused vertices are dropped, so only the data that is kept counts as
            // memory.
            meshBytes += mesh.byteCount();
            if (meshBytes > options.maxMeshBytes)
                return why = ReadError(ReadErrorKind::GeometryBudgetExceeded,
                                       "the shapes take {count} bytes, more than {limit}", std::int64_t(meshBytes),
                                       options.maxMeshBytes),
                       false;
            // Normals stay as they are, because a uniform scale does not change directions.
            if (state.scale != 1.0)
                for (float& p : mesh.positions) p = float(p * state.scale);
            if (!std::all_of(mesh.positions.begin(), mesh.positions.end(), [](float v) { return std::isfinite(v); })) {
                note(nameOf(f) + ": a shape whose coordinates are not finite in millimetres is left out");
                mesh = Mesh();
            }
            // An empty mesh is cached as -1, so later nodes with the same shape skip the decoding.
            // Their nodes remain, without a mesh.
            const int index = mesh.empty() ? -1 : int(model.meshes.size());
            if (index >= 0) model.meshes.push_back(std::move(mesh));
            cached = f.meshes.emplace(key, index).first;
        }
        model.nodes[out].mesh = cached->second;
        model.nodes[out].material = state.material;
        return true;
    }

    bool partition(LoadedFile& f, const std::string& name, std::uint32_t out, Inherited state, int depth,
                   int fileDepth) {
        if (!source || !options.readPartitions) return true;
        // A file that cannot be had leaves its branch out; the rest of the assembly is read. Network
        // paths, URLs and devices are never opened; a file outside the first file's folder is read
        // and named.
        if (!f.policy) f.policy.emplace(absolutePath(f.folder));
        const Kelo::Paths::LocationClass own = f.policy->classify(name);
        if (own.kind == Kelo::Paths::LocationKind::Refused) {
            note("a partition names '" + name + "', which is not read: it is " + own.reason);
            return true;
        }
        const std::string path = partitionPath(f.folder, name);
        const Kelo::Paths::LocationClass where = rootPolicy().classify(absolutePath(path));
        const std::string key = keyOf(path);
        // Looks only at the files on the way down to this node. A file named twice side by side is
        // fine, because its key is taken off again once its children are done.
        if (onPath.count(key)) {
            why = ReadError(ReadErrorKind::SceneGraphMalformed,
                            "the file '{name}' names itself through its partitions");
            why.name = path;
            return false;
        }
        if (fileDepth + 1 > options.maxFileDepth)
            return why = ReadError(ReadErrorKind::BoundExceeded, "partitions nest deeper than {limit} files",
                                   fileDepth + 1, std::uint64_t(options.maxFileDepth)),
                   false;
        if (refused.count(key)) return true;
        // Adds a null entry when the key is new. The reference is still used while nested
        // partitions add entries, which std::map allows because inserting does not move existing
        // elements.
        LoadedFile*& child = byPath[key];
        if (!child) {
            // The first file is in `files` too, so a limit of 10 leaves room for nine partition
            // files. Files that failed to open are not counted.
            if (files.size() >= options.maxFiles)
                return why = ReadError(ReadErrorKind::BoundExceeded, "partitions name more than {limit} files", 0,
                                       options.maxFiles),
                       false;
            auto next = std::make_unique<LoadedFile>();
            next->path = path;
            next->folder = folderOf(path);
            std::string reason, version;
            bool opened = source(path, next->bytes, reason);
            if (opened) {
                next->data = next->bytes.data();
                next->size = next->bytes.size();
                opened = open(*next, version);
                if (!opened) reason = why.message();
            }
            if (!opened) {
                // Takes out the null entry made above, which leaves `child` dangling, so this
                // branch must return without using it. The key in `refused` spares later
                // references a second attempt.
                byPath.erase(key);
                refused.insert(key);
                note("'" + path + "', named by a partition, is left out: " + reason);
                // open may have filled in `why`. The read goes on, so the error is cleared once
                // its text is in the note.
                why = ReadError();
                return true;
            }
            if (where.kind == Kelo::Paths::LocationKind::Outside)
                note("'" + path + "', named by a partition, is read from outside the first file's folder: it is " +
                     where.reason);
            child = next.get();
            files.push_back(std::move(next));
        }
        onPath.insert(key);
        // The children of the named file's root stand for the partition's children.
        const auto root = child->graph.nodes.find(child->graph.root);
        bool done = true;
        if (root != child->graph.nodes.end()) {
            const std::vector<std::int32_t>& children = root->second.children;
            // The named file's root does not pass through visit, so its child references are
            // counted here and its units are taken over just below.
            work += children.size();
            if (work > maxWork) return why = tooMuchWork(), false;
            const std::string& units = child->graph.propertiesOf(child->graph.root).units;
            if (!units.empty() && millimetresPer(units) > 0) state.scale = millimetresPer(units);
            for (std::size_t i = 0; done && i < children.size(); ++i)
                done = visit(*child, children[i], out, state, depth + 1, fileDepth + 1);
        }
        onPath.erase(key);
        return done;
    }

    static ReadError tooMuchWork() {
        return ReadError(ReadErrorKind::BoundExceeded, "the scene graph takes more than {limit} steps to follow", 0,
                         maxWork);
    }

    const ReadOptions& options;
    const FileSource& source;
    const FileIdentifier& identify;
    Model& model;
    std::vector<std::string>& notes;
    // Held by pointer so that a LoadedFile keeps its address while the vector grows: `byPath`,
    // `stack` and the references held by running visits depend on it.
    std::vector<std::unique_ptr<LoadedFile>> files;
    std::set<std::string> refused;  ///< files partitions named that could not be read
    std::map<std::string, LoadedFile*> byPath;
    std::set<std::pair<const LoadedFile*, std::int32_t>> stack;
    std::set<std::string> onPath;
    // These totals are never reset between files, so splitting an assembly into many partitions
    // does not raise its bounds.
    std::size_t triangles = 0;
    std::size_t vertices = 0;
    std::size_t visits = 0;
    std::size_t work = 0;
    std::uint64_t inflated = 0;
    std::uint64_t meshBytes = 0;
};

bool readWholeFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes, ReadError& why) {
    using Kind = ReadErrorKind;
    // Only a regular file: a pipe or a device could block or never end.
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) return why = ReadError(Kind::FileUnreadable, "no such file"), false;
    if (!S_ISREG(status.st_mode)) return why = ReadError(Kind::FileUnreadable, "not a regular file"), false;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return why = ReadError(Kind::FileUnreadable, "the file cannot be opened"), false;
    // The stream was opened at its end, so the position is the size. It is checked against the
    // limit before any memory is allocated.
    const std::streamoff size = in.tellg();
    if (size < 0) return why = ReadError(Kind::FileUnreadable, "the file cannot be read"), false;
    if (std::uint64_t(size) > limit)
        return why = ReadError(Kind::BoundExceeded, "the file has {count} bytes, more than {limit}", size, limit),
               false;
    bytes.resize(std::size_t(size));
    in.seekg(0);
    // An empty file skips the read and succeeds with no bytes.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size))
        return why = ReadError(Kind::FileUnreadable, "the file cannot be read"), false;
    return true;
}

// stat follows symbolic links, so a link and its target yield the same device and inode and count
// as one file.
bool identifyOnDisk(const std::string& path, FileIdentity& identity) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) return false;
    identity.device = std::uint64_t(status.st_dev);
    identity.inode = std::uint64_t(status.st_ino);
    return true;
}

ReadResult readLoaded(std::unique_ptr<LoadedFile> file, const ReadOptions& options, const FileSource& source,
                      const FileIdentifier& identify) {
    ReadResult result;
    // The reader writes straight into the result's model and notes through references, so a failed
    // read leaves both half filled; that is why they are emptied below. The version is kept.
    Reader reader(options, source, identify, result.model, result.notes);
    result.ok = reader.readRoot(std::move(file), result.version);
    if (!result.ok) {
        result.failure = std::move(reader.why);
        result.error = result.failure.message();
        result.model = Model();
        result.notes.clear();
    }
    return result;
}

}  // namespace

// The bytes are not copied, so the caller's buffer has to stay valid until the call returns.
// Partition names are joined directly to `folder`, which therefore needs its closing separator.
ReadResult readBytes(const std::uint8_t* bytes, std::size_t size, const ReadOptions& options, const FileSource& source,
                     const std::string& folder, const FileIdentifier& identify) {
    auto file = std::make_unique<LoadedFile>();
    file->data = bytes;
    file->size = size;
    file->folder = folder;
    file->path = folder + "\n";  // the root file is never named by a partition path
    return readLoaded(std::move(file), options, source, identify);
}

ReadResult readFile(const std::string& path, const ReadOptions& options) {
    auto file = std::make_unique<LoadedFile>();
    file->path = path;
    file->folder = folderOf(path);
    ReadResult result;
    if (!readWholeFile(path, options.maxFileBytes, file->bytes, result.failure)) {
        result.error = result.failure.message();
        return result;
    }
    file->data = file->bytes.data();
    file->size = file->bytes.size();
    const std::size_t limit = options.maxFileBytes;
    // Each partition file gets the same size limit as the first one; the limit applies per file,
    // not to their sum.
    FileSource source = [limit](const std::string& p, std::vector<std::uint8_t>& bytes, std::string& why) {
        ReadError error;
        if (readWholeFile(p, limit, bytes, error)) return true;
        why = error.message();
        return false;
    };
    return readLoaded(std::move(file), options, source, FileIdentifier(identifyOnDisk));
}

}  // namespace jt

/*
 * Turns a VRML or Inventor file into an osg node tree: the text is read and checked first, Coin
 * parses it from memory, and a callback traversal rebuilds the graph. Group callbacks keep a stack
 * of open levels whose top receives the next node, VRML 1.0 transformations push levels of their
 * own, and shapes end as geometry cores. The first refusal is kept and becomes the caller's
 * reason. Memory exhaustion is a process-wide flag that the parser input and the callbacks poll; a
 * bad_alloc that escapes while Coin works ends VRML reading for the rest of the process.
 */
#include "platform/vrml/VrmlReader.h"

#include "platform/vrml/CoinMemory.h"
#include "platform/vrml/VrmlText.h"
#include "platform/osg/Geometry.h"
#include "platform/osg/Transform.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/VRMLnodes/SoVRMLCoordinate.h>
#include <Inventor/VRMLnodes/SoVRMLElevationGrid.h>
#include <Inventor/VRMLnodes/SoVRMLIndexedFaceSet.h>
#include <Inventor/VRMLnodes/SoVRMLInline.h>
#include <Inventor/VRMLnodes/SoVRMLNormal.h>
#include <Inventor/SoPath.h>
#include <Inventor/VRMLnodes/SoVRMLParent.h>
#include <Inventor/VRMLnodes/SoVRMLShape.h>
#include <Inventor/VRMLnodes/SoVRMLTransform.h>
#include <Inventor/VRMLnodes/SoVRMLBox.h>
#include <Inventor/VRMLnodes/SoVRMLCone.h>
#include <Inventor/VRMLnodes/SoVRMLCylinder.h>
#include <Inventor/VRMLnodes/SoVRMLSphere.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGetMatrixAction.h>
#include <Inventor/errors/SoReadError.h>
#include <Inventor/misc/SoProto.h>
#include <Inventor/nodes/SoCone.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoCylinder.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShape.h>
#include <Inventor/nodes/SoSphere.h>
#include <Inventor/nodes/SoTransformSeparator.h>
#include <Inventor/nodes/SoTransformation.h>
#include <Inventor/nodes/SoVertexProperty.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

namespace znHostState {

namespace {

// Counts open levels, implicit ones included, so a long run of VRML 1.0 transformations inside one
// group uses up depth just as nested groups do.
constexpr int maxTraversalDepth = 1024;
constexpr long maxNodes = 1000000;
// One budget for the whole file, shared by the triangles that Coin generates and the faces
// triangulated here.
constexpr long maxTriangles = 20000000;

/// The scene-graph matrix of a Coin matrix: Coin keeps rows of a row-vector matrix, the scene
/// graph columns of a column-vector one, so the sixteen values line up one to one.
osg::Matrix toMatrix(const SbMatrix& source) {
    osg::Matrix matrix;
    // Row c of Coin's matrix becomes column c here. A translation shows it: Coin keeps its x in
    // source[3][0], which goes to row 0 of column 3, storage position 12.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) matrix.set(r, c, source[c][r]);
    return matrix;
}

/// Gives `node` a plain transform core holding `matrix`.
void setTransformCore(const osg::NodePtr& node, const osg::Matrix& matrix) {
    osg::TransformPtr core = osg::Transform::create();
    osg::beginEditCP(core);
    core->setMatrix(matrix);
    osg::endEditCP(core);
    osg::beginEditCP(node);
    node->setCore(core);
    osg::endEditCP(node);
}

// The fetch callback for Inline nodes; by doing nothing it leaves such a node without the contents
// its URL names.
void noFetch(const SbString&, void*, SoVRMLInline*) {}

/// Set when an allocation failure was thrown through Coin after all: its state can no longer be
/// trusted, so it reads no further file and is not asked to clean up at exit.
bool coinBroken = false;

// Has to run before any other use of Coin, and does its work on the first call only. The flag is
// set ahead of the work, so an initialisation that throws is not repeated; coinBroken then turns
// later files away.
void ensureCoin() {
    static bool initialised = false;
    if (initialised) return;
    initialised = true;
    // Set before SoDB::init so that Coin finds the name whenever it looks for zlib; the final 0
    // keeps a value that the environment already holds.
    setenv("COIN_ZLIB_LIBNAME", "libz.so.1", 0);
    SoDB::init();
    // Coin frees its global state, the scene time field included, only when told to finish.
    std::atexit([] {
        // The flag is read at exit, not at registration, so a failure in any later file still
        // suppresses the clean-up.
        if (!coinBroken) SoDB::finish();
    });
    // Files that a geometry file names are never read behind the loader's back.
    SoVRMLInline::setFetchURLCallBack(noFetch, nullptr);
    SoVRMLInline::setReadAsSoFile(FALSE);
}

/// Input that can give back the prototypes it holds. Coin releases a file's prototypes when the
/// file is popped at its end; a parse that fails stops before that, and they would leak.
/// Once memory ran out, the input reads as ended, so the parser stops through its own error paths.
class ParserInput : public SoInput {
public:
    // For a parse that failed, and only then: a successful one has already popped the file at its
    // end.
    void releasePrototypes() { popFile(); }

    // In this and the read overrides below, the exhaustion test comes first: once it holds, the
    // base class is not called, the argument stays as it was, and the caller sees an ordinary
    // failed read.
    SbBool get(char& c) override { return !ended() && SoInput::get(c); }
    SbBool read(char& c) override { return !ended() && SoInput::read(c); }
    SbBool read(char& c, SbBool skip) override { return !ended() && SoInput::read(c, skip); }
    SbBool read(SbString& s) override { return !ended() && SoInput::read(s); }
    SbBool read(SbName& n, SbBool validIdent) override { return !ended() && SoInput::read(n, validIdent); }
    SbBool read(int& i) override { return !ended() && SoInput::read(i); }
    SbBool read(unsigned int& i) override { return !ended() && SoInput::read(i); }
    SbBool read(short& s) override { return !ended() && SoInput::read(s); }
    SbBool read(unsigned short& s) override { return !ended() && SoInput::read(s); }
    SbBool read(float& f) override { return !ended() && SoInput::read(f); }
    SbBool read(double& d) override { return !ended() && SoInput::read(d); }
    SbBool readHex(uint32_t& l) override { return !ended() && SoInput::readHex(l); }
    SbBool readByte(int8_t& b) override { return !ended() && SoInput::readByte(b); }
    SbBool readByte(uint8_t& b) override { return !ended() && SoInput::readByte(b); }
    // Has to agree with the reads, so that a parser loop that waits for the end of the input stops
    // too, instead of retrying reads that keep failing.
    SbBool eof() const override { return ended() || SoInput::eof(); }

private:
    // The flag belongs to the guard class rather than to this input; it stays set until the next
    // guard is constructed.
    static bool ended() { return CoinMemoryGuard::exhausted(); }
};

/// Collects the first read error of one parse.
struct ReadErrors {
    // Empty means that no error has been kept yet.
    std::string first;
    // `data` is the ReadErrors object registered with the handler, so that object must live until
    // the handler is taken off again.
    static void collect(const SoError* error, void* data) {
        try {
            collectFirst(error, data);
        } catch (const std::bad_alloc&) {  // Coin calls this: nothing may be thrown back
        }
    }
    static void collectFirst(const SoError* error, void* data) {
        auto* self = static_cast<ReadErrors*>(data);
        if (!self->first.empty()) return;
        // One log line: the parser's message with its line breaks and tabs turned into spaces.
        for (const char* c = error->getDebugString().getString(); *c; ++c) {
            const bool space = *c == '\n' || *c == '\t' || *c == '\r';
            // Drops a break at the start or after a space, so a run of breaks leaves one space:
            // "\nbad\n\tfield" becomes "bad field". Ordinary spaces are copied as they are.
            if (space && (self->first.empty() || self->first.back() == ' ')) continue;
            self->first += space ? ' ' : *c;
        }
    }
};

/// A mesh in the making: unique vertices by (position index, normal index), three indices per triangle.
struct MeshBuilder {
    std::vector<osg::Pnt3f> positions;
    // Either empty or parallel to `positions`, one normal per vertex.
    std::vector<osg::Vec3f> normals;
    std::vector<osg::UInt32> indices;
    // Filled by vertex() alone; meshes collected from Coin's triangles find their vertices through
    // Converter::collectedPoints.
    std::unordered_map<std::uint64_t, osg::UInt32> vertexOf;

    // Returns the index of the vertex for this pair and appends it when the pair is new. Within
    // one mesh `n` must be null for all calls or for none, or normals and positions would fall out
    // of step.
    osg::UInt32 vertex(std::uint32_t position, std::uint32_t normal, const SbVec3f& point, const SbVec3f* n) {
        // Position in the upper half and normal in the lower, so different pairs cannot share a
        // key: position 5 with normal 2 gives 0x0000000500000002.
        const std::uint64_t key = (std::uint64_t(position) << 32) | normal;
        auto found = vertexOf.find(key);
        if (found != vertexOf.end()) return found->second;
        const osg::UInt32 index = osg::UInt32(positions.size());
        positions.emplace_back(point[0], point[1], point[2]);
        if (n) normals.emplace_back((*n)[0], (*n)[1], (*n)[2]);
        vertexOf.emplace(key, index);
        return index;
    }
};

// Converts one graph in one traversal. The stack, the counters and the refusal are not reset by
// run(), so a new graph needs a new converter.
class Converter {
public:
    Converter(const std::string& rootName) : rootName(rootName) {}

    // Returns the root of the new tree, or null with the reason in `why` when the graph was
    // refused; `why` is left alone otherwise.
    osg::NodePtr run(SoNode* graph, std::string& why);

private:
    // One open level of the tree being built. The node of the topmost level becomes the parent of
    // whatever is created next.
    struct Level {
        osg::NodePtr node;
        bool implicit;      ///< a transform node opened by a VRML 1.0 transformation
        bool scopesState;   ///< a separator-like group: transformations inside stay inside
        osg::Matrix local;  ///< the implicit transform's matrix
    };

    // Coin calls these: they answer ABORT instead of throwing, and stop once memory ran out.
    template <class Step>
    static SoCallbackAction::Response guarded(void* self, Step&& step) {
        auto* converter = static_cast<Converter*>(self);
        // Asked before the step: an allocation served from the reserve throws nothing, so this
        // flag is the only sign that memory ran out.
        if (CoinMemoryGuard::exhausted()) return converter->refuse("out of memory");
        try {
            return step(*converter);
        } catch (const std::bad_alloc&) {
            return converter->refuse("out of memory");
        }
    }
    static SoCallbackAction::Response groupPre(void* self, SoCallbackAction* action, const SoNode* node) {
        return guarded(self, [&](Converter& c) { return c.enterGroup(action, node); });
    }
    static SoCallbackAction::Response groupPost(void* self, SoCallbackAction*, const SoNode* node) {
        return guarded(self, [&](Converter& c) { return c.leaveGroup(node); });
    }
    static SoCallbackAction::Response transformPre(void* self, SoCallbackAction*, const SoNode* node) {
        return guarded(self, [&](Converter& c) { return c.transformation(node); });
    }
    static SoCallbackAction::Response shapePre(void* self, SoCallbackAction* action, const SoNode* node) {
        return guarded(self, [&](Converter& c) { return c.enterShape(action, node); });
    }
    static SoCallbackAction::Response shapePost(void* self, SoCallbackAction*, const SoNode*) {
        return guarded(self, [&](Converter& c) { return c.leaveShape(); });
    }
    // Coin takes no answer from a triangle callback, so a refusal made here does not abort the
    // traversal. It stays in `refusal`, which makes addTriangle ignore further triangles and run()
    // return null.
    static void triangle(void* self, SoCallbackAction*, const SoPrimitiveVertex* a, const SoPrimitiveVertex* b,
                         const SoPrimitiveVertex* c) {
        guarded(self, [&](Converter& converter) {
            converter.addTriangle(a, b, c);
            return SoCallbackAction::CONTINUE;
        });
    }

    SoCallbackAction::Response refuse(const std::string& reason) {
        // The first reason wins; later ones are often mere consequences of it.
        if (refusal.empty()) refusal = reason;
        return SoCallbackAction::ABORT;
    }
    osg::NodePtr addNode(const std::string& name);
    /// Opens a transform node for a transformation whose effect runs on past it (implicit level).
    SoCallbackAction::Response openImplicit(const std::string& name, const osg::Matrix& local);
    SoCallbackAction::Response enterGroup(SoCallbackAction* action, const SoNode* node);
    SoCallbackAction::Response leaveGroup(const SoNode* node);
    SoCallbackAction::Response transformation(const SoNode* node);
    SoCallbackAction::Response enterShape(SoCallbackAction* action, const SoNode* node);
    SoCallbackAction::Response leaveShape();
    SoCallbackAction::Response indexedFaces(SoCallbackAction* action, const SoNode* node);
    SoCallbackAction::Response vrmlIndexedFaces(SoCallbackAction* action, const SoNode* node);
    SoCallbackAction::Response faces(const std::vector<SbVec3f>& points, const std::int32_t* coordIndex, int count,
                                     const std::vector<SbVec3f>& normals, const std::int32_t* normalIndex,
                                     int normalIndexCount, bool perVertex, SoCallbackAction* action,
                                     const SoNode* node);
    void addTriangle(const SoPrimitiveVertex* a, const SoPrimitiveVertex* b, const SoPrimitiveVertex* c);
    SoCallbackAction::Response finishGeometry(MeshBuilder& mesh, SoCallbackAction* action, const SoNode* node);
    osg::MaterialPtr material(SoCallbackAction* action);

    std::string rootName;
    osg::NodePtr root;
    std::vector<Level> stack;
    std::vector<const SoNode*> groups;  ///< the Coin group of each non-implicit level
    // Empty as long as the graph is acceptable; run() decides by this string, not by how the
    // traversal ended.
    std::string refusal;
    long nodes = 0;
    long triangles = 0;

    // True from enterShape to leaveShape for a shape whose triangles Coin generates; the four
    // members after it are meaningful only during that time.
    bool collecting = false;
    const SoNode* collectedShape = nullptr;
    SoCallbackAction* collectingAction = nullptr;
    MeshBuilder collected;
    // Hash of a corner's position and normal to its index in `collected`; the values are compared
    // on each hit because hashes can coincide.
    std::unordered_map<std::uint64_t, std::uint32_t> collectedPoints;
    // Keyed by all fourteen material values, so shapes of equal appearance share one material
    // object.
    std::map<std::array<float, 14>, osg::MaterialPtr> materials;
};

// Creates a node below the topmost level, implicit or not, which is how a VRML 1.0 transformation
// comes to place the siblings after it. Returns null once the node budget is spent; callers turn
// that into a refusal.
osg::NodePtr Converter::addNode(const std::string& name) {
    if (++nodes > maxNodes) return osg::NodePtr();
    osg::NodePtr node = osg::Node::create();
    if (!name.empty()) osg::setName(node, name);
    // Only the first node finds the stack empty. It has no parent to keep it alive, so enterGroup
    // stores it in `root`.
    if (!stack.empty()) {
        const osg::NodePtr& parent = stack.back().node;
        osg::beginEditCP(parent);
        parent->addChild(node);
        osg::endEditCP(parent);
    }
    return node;
}

SoCallbackAction::Response Converter::enterGroup(SoCallbackAction*, const SoNode* node) {
    if (int(stack.size()) >= maxTraversalDepth) return refuse("the scene is nested too deeply");
    const bool isRoot = stack.empty();
    // The outermost group takes the caller's name even when the file gives it one of its own.
    osg::NodePtr created = addNode(isRoot ? rootName : node->getName().getString());
    if (!created) return refuse("the scene has too many nodes");
    if (isRoot) root = created;
    if (node->isOfType(SoVRMLTransform::getClassTypeId())) {
        const auto* transform = static_cast<const SoVRMLTransform*>(node);
        SbMatrix matrix;
        // The file's five components are folded into one matrix, since the new node gets a plain
        // transform core without components.
        matrix.setTransform(transform->translation.getValue(), transform->rotation.getValue(),
                            transform->scale.getValue(), transform->scaleOrientation.getValue(),
                            transform->center.getValue());
        setTransformCore(created, toMatrix(matrix));
    }
    // VRML97 groups derive from SoVRMLParent and keep transformations inside, as separators do. A
    // plain SoGroup does not: what it leaves open is carried on by leaveGroup.
    const bool scopes = node->isOfType(SoSeparator::getClassTypeId()) ||
                        node->isOfType(SoTransformSeparator::getClassTypeId()) ||
                        node->isOfType(SoVRMLParent::getClassTypeId());
    // Level and group are pushed together, so `groups` has one entry for each non-implicit level,
    // in the same order; leaveGroup relies on that.
    stack.push_back(Level{created, false, scopes, osg::Matrix()});
    groups.push_back(node);
    return SoCallbackAction::CONTINUE;
}

SoCallbackAction::Response Converter::leaveGroup(const SoNode* node) {
    // A post callback that does not belong to the innermost open group is ignored, so it cannot
    // close another group's level.
    if (groups.empty() || groups.back() != node) return SoCallbackAction::CONTINUE;
    // Transformations that a plain group leaves open go on to place the group's later siblings.
    osg::Matrix leaked;
    bool leaks = false;
    while (!stack.empty() && stack.back().implicit) {
        // Levels come off innermost first, so each earlier transformation is multiplied in from
        // the left. With A opened before B, the loop yields B and then A * B, the order in which
        // the nested nodes applied them.
        osg::Matrix product = stack.back().local;
        product.mult(leaked);
        leaked = product;
        leaks = true;
        stack.pop_back();
    }
    // The loop stopped at the group's own level: the matching entry in `groups` guarantees that a
    // non-implicit one is there.
    const bool scopes = stack.back().scopesState;
    stack.pop_back();
    groups.pop_back();
    // The combined matrix opens a new level beside the closed group, so a shape after a plain
    // group holding a translation hangs below a node with that translation. The name is empty
    // because the nodes inside keep theirs. No depth check is needed: at least two levels were
    // popped for the one pushed. At the root there are no later siblings and the matrix is
    // dropped.
    if (leaks && !scopes && !stack.empty()) return openImplicit("", leaked);
    return SoCallbackAction::CONTINUE;
}

// Handles the VRML 1.0 nodes that move everything after them in their group. A VRML97 Transform is
// a group and goes through enterGroup instead.
SoCallbackAction::Response Converter::transformation(const SoNode* node) {
    if (stack.empty()) return SoCallbackAction::CONTINUE;
    if (int(stack.size()) >= maxTraversalDepth) return refuse("the scene is nested too deeply");
    // Applied to this node alone, the action yields the node's own matrix and not the accumulated
    // one; outer transformations are already present as parent nodes.
    SoGetMatrixAction getMatrix{SbViewportRegion()};
    getMatrix.apply(const_cast<SoNode*>(node));
    return openImplicit(node->getName().getString(), toMatrix(getMatrix.getMatrix()));
}

SoCallbackAction::Response Converter::openImplicit(const std::string& name, const osg::Matrix& local) {
    osg::NodePtr created = addNode(name);
    if (!created) return refuse("the scene has too many nodes");
    setTransformCore(created, local);
    // The matrix is kept in the level as well as in the core so that leaveGroup can multiply it
    // without asking the node. No entry goes into `groups`, as no group closes this level.
    stack.push_back(Level{created, true, false, local});
    return SoCallbackAction::CONTINUE;
}

// Indexed face sets are read straight from their fields, where the indices can be checked. Other
// accepted kinds are left to Coin, whose triangles arrive through addTriangle until leaveShape
// ends the collection.
SoCallbackAction::Response Converter::enterShape(SoCallbackAction* action, const SoNode* node) {
    if (stack.empty()) return SoCallbackAction::PRUNE;
    if (node->isOfType(SoIndexedFaceSet::getClassTypeId())) return indexedFaces(action, node);
    if (node->isOfType(SoVRMLIndexedFaceSet::getClassTypeId())) return vrmlIndexedFaces(action, node);
    if (node->isOfType(SoVRMLElevationGrid::getClassTypeId())) {
        const auto* grid = static_cast<const SoVRMLElevationGrid*>(node);
        const long x = grid->xDimension.getValue(), z = grid->zDimension.getValue();
        // A grid of 3 by 4 needs 12 heights, so 11 are refused before Coin generates triangles
        // from it; more than 12 are accepted. The dimensions are widened to long before they are
        // multiplied.
        if (x < 0 || z < 0 || x * z > grid->height.getNum()) return refuse("an elevation grid lacks heights");
    } else if (!node->isOfType(SoCube::getClassTypeId()) && !node->isOfType(SoSphere::getClassTypeId()) &&
               !node->isOfType(SoCone::getClassTypeId()) && !node->isOfType(SoCylinder::getClassTypeId()) &&
               !node->isOfType(SoVRMLBox::getClassTypeId()) && !node->isOfType(SoVRMLSphere::getClassTypeId()) &&
               !node->isOfType(SoVRMLCone::getClassTypeId()) && !node->isOfType(SoVRMLCylinder::getClassTypeId())) {
        // Lines, points, text and kinds this loader does not know give no triangles.
        return SoCallbackAction::PRUNE;
    }
    // CONTINUE below lets Coin go on to generate the triangles, so the state must be complete and
    // the previous shape's vertices gone by then.
    collecting = true;
    collectedShape = node;
    collectingAction = action;
    collected = MeshBuilder();
    collectedPoints.clear();
    return SoCallbackAction::CONTINUE;
}

SoCallbackAction::Response Converter::leaveShape() {
    // Pruned shapes and indexed face sets never start a collection, so their post callback has
    // nothing to finish.
    if (!collecting) return SoCallbackAction::CONTINUE;
    collecting = false;
    return finishGeometry(collected, collectingAction, collectedShape);
}

void Converter::addTriangle(const SoPrimitiveVertex* a, const SoPrimitiveVertex* b, const SoPrimitiveVertex* c) {
    if (!collecting || !refusal.empty()) return;
    // Counted before the corners are stored, so the triangle that exceeds the limit adds no
    // vertices.
    if (++triangles > maxTriangles) {
        refusal = "the file has too many triangles";
        return;
    }
    for (const SoPrimitiveVertex* v : {a, b, c}) {
        // Coin hands out every corner separately: vertices with equal position and normal merge.
        const SbVec3f& p = v->getPoint();
        const SbVec3f& n = v->getNormal();
        // The key is built from the bit patterns, so 0 and -0 usually become separate vertices
        // although they compare equal.
        std::uint32_t bits[6];
        std::memcpy(bits, p.getValue(), sizeof(float) * 3);
        std::memcpy(bits + 3, n.getValue(), sizeof(float) * 3);
        std::uint64_t key = 1469598103934665603ull;
        for (std::uint32_t word : bits) key = (key ^ word) * 1099511628211ull;
        auto found = collectedPoints.find(key);
        osg::UInt32 index;
        // Guards against two different corners with the same key: without the comparison the
        // second would silently take the first one's place in the mesh.
        if (found != collectedPoints.end() && collected.positions[found->second] == osg::Pnt3f(p[0], p[1], p[2]) &&
            collected.normals[found->second] == osg::Vec3f(n[0], n[1], n[2])) {
            index = found->second;
        } else {
            index = osg::UInt32(collected.positions.size());
            collected.positions.emplace_back(p[0], p[1], p[2]);
            collected.normals.emplace_back(n[0], n[1], n[2]);
            // After a collision the newer vertex takes over the entry. The older one stays valid
            // in the mesh but is no longer found, which costs at most some duplicate vertices.
            collectedPoints[key] = index;
        }
        collected.indices.push_back(index);
    }
}

// Reads the material in force at this point of the traversal, so it has to be called while the
// shape is being visited. Only the material at index 0 is taken: a shape with several gets the
// first for all its faces.
osg::MaterialPtr Converter::material(SoCallbackAction* action) {
    SbColor ambient, diffuse, specular, emission;
    float shininess = 0.f, transparency = 0.f;
    action->getMaterial(ambient, diffuse, specular, emission, shininess, transparency, 0);
    const std::array<float, 14> key{ambient[0],  ambient[1],  ambient[2],  diffuse[0],  diffuse[1],
                                    diffuse[2],  specular[0], specular[1], specular[2], emission[0],
                                    emission[1], emission[2], shininess,   transparency};
    auto found = materials.find(key);
    // The returned object may already belong to other geometries, so changing it later changes
    // them too.
    if (found != materials.end()) return found->second;
    osg::SimpleMaterialPtr created = osg::SimpleMaterial::create();
    osg::beginEditCP(created);
    created->setAmbient(osg::Color3f(ambient[0], ambient[1], ambient[2]));
    created->setDiffuse(osg::Color3f(diffuse[0], diffuse[1], diffuse[2]));
    created->setSpecular(osg::Color3f(specular[0], specular[1], specular[2]));
    created->setEmission(osg::Color3f(emission[0], emission[1], emission[2]));
    created->setShininess(shininess);
    created->setTransparency(transparency);
    osg::endEditCP(created);
    materials.emplace(key, created);
    return created;
}

/// The geometry's own DEF name, else that of the VRML97 Shape holding it.
std::string shapeName(SoCallbackAction* action, const SoNode* node) {
    std::string name = node->getName().getString();
    const SoPath* path = action->getCurPath();
    // The shape traverses its geometry without adding it to the path: the shape may be the tail.
    for (int back = 1; name.empty() && path && back <= 2 && back <= path->getLength(); ++back) {
        // Looks at the tail and then at the node before it: in a path of length 5 these are nodes
        // 4 and 3. The search stops at the first holder with a name.
        const SoNode* holder = path->getNode(path->getLength() - back);
        if (holder && holder->isOfType(SoVRMLShape::getClassTypeId())) name = holder->getName().getString();
    }
    return name;
}

// The common end of all shape kinds: moves the mesh into a geometry core on a new leaf node. A
// shape without triangles still gets its node, with an empty geometry.
SoCallbackAction::Response Converter::finishGeometry(MeshBuilder& mesh, SoCallbackAction* action, const SoNode* node) {
    osg::NodePtr created = addNode(shapeName(action, node));
    if (!created) return refuse("the scene has too many nodes");
    osg::GeometryPtr geometry = osg::Geometry::create();
    osg::beginEditCP(geometry);
    geometry->setPositions(std::move(mesh.positions));
    geometry->setNormals(std::move(mesh.normals));
    geometry->setIndices(std::move(mesh.indices));
    geometry->setMaterial(material(action));
    osg::endEditCP(geometry);
    osg::beginEditCP(created);
    created->setCore(geometry);
    osg::endEditCP(created);
    // The vectors were moved from, and `mesh` may be the member `collected`; a fresh builder also
    // frees its lookup table.
    mesh = MeshBuilder();
    // For indexed face sets this is the answer of the pre callback, and it keeps Coin from
    // generating the same triangles a second time.
    return SoCallbackAction::PRUNE;
}

/// Triangulates indexed faces (fans from each face's first corner) after checking every index.
SoCallbackAction::Response Converter::faces(const std::vector<SbVec3f>& points, const std::int32_t* coordIndex,
                                            int count, const std::vector<SbVec3f>& normals,
                                            const std::int32_t* normalIndex, int normalIndexCount, bool perVertex,
                                            SoCallbackAction* action, const SoNode* node) {
    const long pointCount = long(points.size());
    // All indices are checked before any is used, so `points` can be indexed without tests further
    // down. -1 ends a face; anything lower is refused.
    for (int i = 0; i < count; ++i) {
        if (coordIndex[i] < -1) return refuse("a face has a negative coordinate index");
        if (coordIndex[i] >= pointCount) return refuse("a face index is out of range");
    }
    int face = 0;
    // Finds the normal of a corner, or -1 when the index list is too short. Per vertex,
    // normalIndex runs parallel to coordIndex, separators included, so corner 4 reads entry 4;
    // without such a list the coordinate index serves. Per face, the face number selects the
    // entry, or the normal itself when there is no list.
    auto normalFor = [&](int corner) -> long {
        if (perVertex) {
            if (normalIndexCount > 0) return corner < normalIndexCount ? normalIndex[corner] : -1;
            return coordIndex[corner];
        }
        if (normalIndexCount > 0) return face < normalIndexCount ? normalIndex[face] : -1;
        return face;
    };
    // Normals are used when every corner finds a valid one; otherwise the shape goes without.
    const long normalCount = long(normals.size());
    // Decided once for the whole shape: a single corner without a valid normal drops them all,
    // because a mesh holds a normal for every vertex or for none.
    bool useNormals = !normals.empty();
    for (int i = 0; i < count && useNormals; ++i) {
        if (coordIndex[i] == -1) {
            // normalFor reads this counter by reference, so both passes must number the faces
            // alike. Here and in flush every -1 counts, even after an empty face.
            ++face;
            continue;
        }
        const long n = normalFor(i);
        if (n < 0 || n >= normalCount) useNormals = false;
    }
    face = 0;
    MeshBuilder mesh;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> corners;  // (position, normal) per corner
    // Closes the current face. One with fewer than three corners gives no triangles but still
    // counts, or per-face normals would shift for the faces after it. False means that the
    // triangle budget is spent.
    auto flush = [&]() -> bool {
        if (corners.size() >= 3) {
            // A face of n corners makes n - 2 triangles; the limit is tested before any of its
            // vertices are built.
            triangles += long(corners.size()) - 2;
            if (triangles > maxTriangles) return false;
            std::vector<osg::UInt32> vertex;
            vertex.reserve(corners.size());
            for (const auto& corner : corners)
                vertex.push_back(mesh.vertex(corner.first, corner.second, points[corner.first],
                                             useNormals ? &normals[corner.second] : nullptr));
            // Five corners give (0, 1, 2), (0, 2, 3) and (0, 3, 4), so the winding of the face is
            // kept.
            for (std::size_t k = 1; k + 1 < vertex.size(); ++k) {
                mesh.indices.push_back(vertex[0]);
                mesh.indices.push_back(vertex[k]);
                mesh.indices.push_back(vertex[k + 1]);
            }
        }
        corners.clear();
        ++face;
        return true;
    };
    for (int i = 0; i < count; ++i) {
        if (coordIndex[i] == -1) {
            if (!flush()) return refuse("the file has too many triangles");
            continue;
        }
        // Without normals all corners use 0, so vertices merge by position alone.
        const std::uint32_t normal = useNormals ? std::uint32_t(normalFor(i)) : 0;
        corners.emplace_back(std::uint32_t(coordIndex[i]), normal);
    }
    // The last face may lack its closing -1. When the list does end with one, no corners are
    // waiting and this call adds nothing.
    if (!flush()) return refuse("the file has too many triangles");
    return finishGeometry(mesh, action, node);
}

SoCallbackAction::Response Converter::indexedFaces(SoCallbackAction* action, const SoNode* node) {
    const auto* shape = static_cast<const SoIndexedFaceSet*>(node);
    const auto* property = static_cast<const SoVertexProperty*>(shape->vertexProperty.getValue());
    std::vector<SbVec3f> points, normals;
    // Coordinates in the shape's own vertex property take precedence; otherwise those that earlier
    // nodes left in the traversal state are copied.
    if (property && property->vertex.getNum() > 0) {
        points.assign(property->vertex.getValues(0), property->vertex.getValues(0) + property->vertex.getNum());
    } else {
        const int n = action->getNumCoordinates();
        points.reserve(std::size_t(std::max(n, 0)));
        for (int i = 0; i < n; ++i) points.push_back(action->getCoordinate3(i));
    }
    int binding = action->getNormalBinding();
    if (property && property->normal.getNum() > 0) {
        normals.assign(property->normal.getValues(0), property->normal.getValues(0) + property->normal.getNum());
        // The binding must come from the same source as the normals. SoVertexProperty numbers its
        // bindings as SoNormalBinding does, so one switch serves both.
        binding = property->normalBinding.getValue();
    } else {
        const int n = int(action->getNumNormals());
        for (int i = 0; i < n; ++i) normals.push_back(action->getNormal(i));
    }
    // An index list holding a single -1 is the field's default: "no indices given".
    const std::int32_t* normalIndex = shape->normalIndex.getValues(0);
    int normalIndexCount = shape->normalIndex.getNum();
    // A count of 0 makes faces() fall back to the coordinate indices or the face numbers, where
    // the lone -1 would count as an invalid normal.
    if (normalIndexCount == 1 && normalIndex[0] == -1) normalIndexCount = 0;
    bool perVertex = true;
    switch (binding) {
    case SoNormalBinding::PER_VERTEX_INDEXED:  // also the default binding
        break;
    case SoNormalBinding::PER_FACE_INDEXED:
        perVertex = false;
        break;
    default:
        // Overall, per face and per vertex in order are rare in files: those shapes go without normals.
        normals.clear();
        break;
    }
    return faces(points, shape->coordIndex.getValues(0), shape->coordIndex.getNum(), normals, normalIndex,
                 normalIndexCount, perVertex, action, node);
}

SoCallbackAction::Response Converter::vrmlIndexedFaces(SoCallbackAction* action, const SoNode* node) {
    const auto* shape = static_cast<const SoVRMLIndexedFaceSet*>(node);
    // VRML97 keeps both in nodes held by the shape, so the traversal state is not consulted. With
    // no coordinate node `points` stays empty, and faces() refuses the first index that is not -1.
    std::vector<SbVec3f> points, normals;
    if (const SoNode* coord = shape->coord.getValue()) {
        if (coord->isOfType(SoVRMLCoordinate::getClassTypeId())) {
            const auto& field = static_cast<const SoVRMLCoordinate*>(coord)->point;
            points.assign(field.getValues(0), field.getValues(0) + field.getNum());
        }
    }
    if (const SoNode* normal = shape->normal.getValue()) {
        if (normal->isOfType(SoVRMLNormal::getClassTypeId())) {
            const auto& field = static_cast<const SoVRMLNormal*>(normal)->vector;
            normals.assign(field.getValues(0), field.getValues(0) + field.getNum());
        }
    }
    return faces(points, shape->coordIndex.getValues(0), shape->coordIndex.getNum(), normals,
                 shape->normalIndex.getValues(0), shape->normalIndex.getNum(), shape->normalPerVertex.getValue(),
                 action, node);
}

osg::NodePtr Converter::run(SoNode* graph, std::string& why) {
    SoCallbackAction action;
    // Callbacks registered for a base type also cover the types derived from it, so these six
    // reach all groups, transformations and shapes.
    action.addPreCallback(SoGroup::getClassTypeId(), groupPre, this);
    action.addPostCallback(SoGroup::getClassTypeId(), groupPost, this);
    action.addPreCallback(SoTransformation::getClassTypeId(), transformPre, this);
    action.addPreCallback(SoShape::getClassTypeId(), shapePre, this);
    action.addPostCallback(SoShape::getClassTypeId(), shapePost, this);
    action.addTriangleCallback(SoShape::getClassTypeId(), triangle, this);
    action.apply(graph);
    // A refusal discards the whole tree, including parts already converted; no partial result is
    // returned.
    if (!refusal.empty()) {
        why = refusal;
        return osg::NodePtr();
    }
    return root;
}

/// Coin keeps a prototype, and an instance of it, alive when the instance's fields could not be
/// read, and a prototype it keeps stays known by name to every later file. A file that names
/// such a prototype without defining it would get that one, unchecked: it is refused.
bool usesALeftPrototype(const std::set<std::string>& nodeTypes) {
    for (const std::string& type : nodeTypes)
        if (SoProto::findProto(SbName(type.c_str()))) return true;
    return false;
}

}  // namespace

// Returns the converted tree under a root named `rootName`, or null with the reason in `why`.
// Running out of memory is reported that way too instead of being thrown.
osg::NodePtr readVrmlFile(const std::string& path, const std::string& rootName, std::string& why) {
    if (coinBroken) {
        why = "the VRML parser ran out of memory before and reads no more files";
        return osg::NodePtr();
    }
    // Separates a bad_alloc from the reading and checking of the text, after which the next file
    // can be tried, from one that passed through Coin.
    bool inCoin = false;
    try {
        const VrmlLimits limits;
        std::string text;
        if (!readGeometryText(path, limits, text, why)) return osg::NodePtr();
        std::set<std::string> nodeTypes;
        // Done before the guard exists, so the check cannot use up the reserve meant for Coin. It
        // also gathers the node types needed below.
        if (!checkVrmlText(text, limits, why, &nodeTypes)) return osg::NodePtr();

        CoinMemoryGuard guard;
        inCoin = true;
        ensureCoin();
        // Asked before the parse, while the prototypes Coin knows can only come from earlier
        // files.
        if (usesALeftPrototype(nodeTypes)) {
            why = "it uses a prototype that an earlier file left behind";
            return osg::NodePtr();
        }
        ReadErrors errors;
        // The handler is global and points at a local object, so every way out from here on has to
        // take it off before a later parse reports an error.
        SoReadError::setHandlerCallback(ReadErrors::collect, &errors);
        SoSeparator* graph = nullptr;
        {
            ParserInput input;
            input.setBuffer(text.data(), text.size());
            graph = SoDB::readAll(&input);
            // Popping the file also connects its routes, whose nodes a failed parse has freed:
            // prototypes of a file with routes are left to leak rather than risk that.
            if (!graph && text.find("ROUTE") == std::string::npos) input.releasePrototypes();
        }
        SoReadError::setHandlerCallback(nullptr, nullptr);
        osg::NodePtr result;
        if (graph) {
            // Holds the graph through the traversal, since an action that refs and unrefs an
            // unowned root would free it. The osg tree copies what it needs, so the graph can go
            // afterwards.
            graph->ref();
            Converter converter(rootName);
            result = converter.run(graph, why);
            graph->unref();
        }
        inCoin = false;
        // Tested even when a tree was built: the failed allocation may have been served from the
        // reserve, and the input then ended early, so the graph may be only a part of the file.
        // This also replaces the misleading syntax error such an end can cause.
        if (CoinMemoryGuard::exhausted()) {
            why = "out of memory";
            return osg::NodePtr();
        }
        // Only a failed parse is explained here; when the converter refused the graph, `why`
        // already holds its reason.
        if (!graph) why = errors.first.empty() ? std::string("broken VRML") : "broken VRML: " + errors.first;
        return result;
    } catch (const std::bad_alloc&) {
        if (inCoin) {
            coinBroken = true;
            // Unwinding has already destroyed the ReadErrors object, so the handler must not keep
            // pointing at it.
            SoReadError::setHandlerCallback(nullptr, nullptr);
        }
        why = "out of memory";
        return osg::NodePtr();
    }
}

}  // namespace znHostState

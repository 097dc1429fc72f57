// The engine's assembly imported with its JT parts read by the host's loader.
#include "BuilderSupport.h"

#include "platform/host/ExtReference.h"
#include "platform/host/znFastGeometryLoader.h"
#include "platform/osg/Geometry.h"
#include "xml/cad/CADRepresentation.h"

#include <algorithm>
#include <map>
#include <set>

using namespace BuilderTests;

namespace {

const std::string engineDir = std::string(JT_DATA_DIR) + "/engine";
// Built from engineDir, so it has to stay below it: constants at namespace scope in one file are
// initialised in the order they are written.
const std::string engine = engineDir + "/2_Cylinder_Engine3.plmxml";

// Running totals over a walked tree. The box starts inside out, so the first placed vertex sets
// both corners; a tree without vertices leaves them at ±1e30.
struct Found {
    std::map<std::string, int> references;  ///< ExtReference path -> placements
    std::size_t triangles = 0, geometries = 0, emptyReferences = 0;
    float low[3] = {1e30f, 1e30f, 1e30f}, high[3] = {-1e30f, -1e30f, -1e30f};  ///< placed vertices
};

// Adds the subtree to `found`, which all calls share, while `world` is passed by value: a
// transform affects its own node and those below, never its siblings. A part placed three times is
// counted three times.
void collect(const osg::NodePtr& node, Found& found, osg::Matrix world = osg::Matrix()) {
    if (!node) return;
    if (const auto transform = osg::TransformPtr::dcast(node->getCore())) world.mult(transform->getMatrix());
    if (hasCore<osg::ExtReference>(node)) {
        const auto core = osg::ExtReferencePtr::dcast(node->getCore());
        ++found.references[core->getFilePath()];
        if (node->getNChildren() == 0) ++found.emptyReferences;
    }
    if (hasCore<osg::Geometry>(node)) {
        ++found.geometries;
        const auto geometry = osg::GeometryPtr::dcast(node->getCore());
        found.triangles += geometry->getTriangleCount();
        for (const osg::Pnt3f& p : geometry->getPositions())
            for (int r = 0; r < 3; ++r) {
                // Row r of the matrix times the point, with the translation in column 3: for an
                // unrotated matrix with 5 there in row 0, a vertex at x = 1 is placed at 6.
                const float placed = world.get(r, 0) * p[0] + world.get(r, 1) * p[1] + world.get(r, 2) * p[2] +
                                     world.get(r, 3);
                found.low[r] = std::min(found.low[r], placed);
                found.high[r] = std::max(found.high[r], placed);
            }
    }
    for (unsigned int i = 0; i < node->getNChildren(); ++i) collect(node->getChild(i), found, world);
}

}  // namespace

class JtEngine : public BuilderTest {};

// Checks that 67 placements come from 29 reads, then compares the result with the same engine
// loaded as one JT assembly.
TEST_F(JtEngine, EveryPartIsReadOnceAndCopiedForEachPlacement) {
    if (!std::filesystem::exists(engine)) GTEST_SKIP() << "the engine's JT files are absent from " << engineDir;
    Structure structure;
    const osg::NodePtr root = import(structure, engine);
    ASSERT_TRUE(root);
    Found found;
    collect(root, found);

    std::size_t placements = 0;
    for (const auto& reference : found.references) {
        SCOPED_TRACE(reference.first);
        placements += std::size_t(reference.second);
        // The map counts placements and loadCount counts reads, so a part placed many times must
        // still show 1 here.
        EXPECT_EQ(znFastGeometryLoader::loadCount(reference.first), 1);
    }
    EXPECT_EQ(found.references.size(), 29u);
    EXPECT_EQ(structure.cachedFiles(), 29u);
    EXPECT_EQ(placements, 67u);
    EXPECT_EQ(found.emptyReferences, 0u);
    // The engine's own JT assembly names the same parts, placed by its own partitions: as many
    // triangles, and the same lowest corner.
    const osg::NodePtr assembly = znFastGeometryLoader().load(engineDir + "/2_Cylinder_Engine.jt");
    ASSERT_TRUE(assembly);
    Found whole;
    collect(assembly, whole);
    // Both walks count a part once for each placement, so a lost or doubled placement changes the
    // sum.
    EXPECT_EQ(found.triangles, whole.triangles);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(found.low[k], whole.low[k], 0.05f) << k;
    }
    for (const auto& load : znFastGeometryLoader::loads()) EXPECT_TRUE(load.loaded) << load.path;

    for (unsigned int id = 0; id < structure.getEntryCount(); ++id) {
        // The cast gives null for entries with another kind of element or none, and these are
        // passed over.
        const auto* representation = dynamic_cast<const Kelo::XML::CAD::CADRepresentation*>(
            structure.entry(id)->getElement());
        if (!representation || representation->getFormat() != "JT") continue;
        EXPECT_EQ(structure.entry(id)->getLoadState(), Kelo::Visualization::GeometryLoaded) << id;
    }
}

// The same 67 placements as above must appear, each as a reference with nothing below it.
TEST_F(JtEngine, ReferencedFilesOffGivesPlaceholdersOnly) {
    if (!std::filesystem::exists(engine)) GTEST_SKIP() << "the engine's JT files are absent from " << engineDir;
    Structure structure;
    const osg::NodePtr root = import(structure, engine, false);
    ASSERT_TRUE(root);
    Found found;
    collect(root, found);
    EXPECT_EQ(found.triangles, 0u);
    EXPECT_EQ(found.emptyReferences, 67u);
    // Refused loads are recorded as well, so an empty list means that no file was even tried.
    EXPECT_TRUE(znFastGeometryLoader::loads().empty());
}

// The instance and part walk: node shapes and names, entries, occurrence overrides, shared
// transform cores, matrices, and the bounds that keep cyclic or very deep assemblies finite.
#include "tests/visualization/BuilderSupport.h"

#include "platform/host/ExtReference.h"
#include "platform/host/znFastGeometryLoader.h"
#include "platform/host/znLog.h"

#include <sstream>

namespace BuilderTests {
namespace {

using Kelo::Visualization::GeometryLoaded;
using Kelo::Visualization::Loaded;

osg::Vec3f translationOf(const osg::NodePtr& node) {
    const float* m = matrixOf(node).getValues();
    return osg::Vec3f(m[12], m[13], m[14]);
}

std::vector<unsigned int> childIds(const Structure& structure, unsigned int id) {
    std::vector<unsigned int> ids;
    for (unsigned int i = 0; i < structure.entry(id)->getChildCount(); ++i)
        ids.push_back(structure.entry(id)->getChildId(i));
    return ids;
}

using Walk = BuilderTest;

TEST_F(Walk, BuildsNodesNamesAndEntriesInWalkOrder) {
    Structure structure;
    const osg::NodePtr root = import(structure, dataPath("walk_structure.plmxml"), false);
    ASSERT_TRUE(root);
    EXPECT_EQ(nameOf(root), "walk_structure.plmxml");
    EXPECT_FALSE(root->getParent());
    ASSERT_EQ(root->getNChildren(), 2u);  // one node per instance graph, the empty one included
    const osg::NodePtr graph = at(root, {0});
    EXPECT_EQ(nameOf(graph), "<none>");
    EXPECT_EQ(nameOf(at(root, {1})), "<none>");
    EXPECT_EQ(at(root, {1})->getNChildren(), 0u);
    ASSERT_EQ(graph->getNChildren(), 2u);

    // i_car has no transform: the part node hangs from the graph node itself.
    const osg::NodePtr car = at(graph, {0});
    EXPECT_EQ(nameOf(car), "Car");
    ASSERT_EQ(car->getNChildren(), 5u);  // representation, left, i4, wire part, empty part; #missing skipped
    EXPECT_EQ(nameOf(at(car, {0})), "Car-geom");

    const osg::NodePtr left = at(car, {1});
    EXPECT_EQ(nameOf(left), "left");
    EXPECT_EQ(translationOf(left), osg::Vec3f(1000.f, 2000.f, 3000.f));
    EXPECT_EQ(nameOf(at(left, {0})), "left");  // unnamed part below a named instance
    EXPECT_EQ(nameOf(at(left, {0, 0})), "P1-geom");

    const osg::NodePtr i4 = at(car, {2});
    EXPECT_EQ(nameOf(i4), "");                   // the part found by the raw reference "P1" has an empty name
    EXPECT_TRUE(matrixOf(i4) == osg::Matrix());  // four numbers for a translation: identity
    EXPECT_EQ(nameOf(at(i4, {0})), "i4");        // unnamed part below an unnamed instance: the instance id

    const osg::NodePtr wire = at(car, {3});
    EXPECT_EQ(nameOf(wire), "Wire");
    ASSERT_EQ(wire->getNChildren(), 1u);  // the representation's transform node stays empty
    EXPECT_EQ(at(wire, {0})->getNChildren(), 0u);
    EXPECT_EQ(matrixOf(at(wire, {0})).get(1, 1), 2.f);

    EXPECT_EQ(nameOf(at(car, {4})), "Empty");
    EXPECT_EQ(at(car, {4})->getNChildren(), 0u);

    EXPECT_EQ(nameOf(at(graph, {1})), "P1");  // the same unnamed part at the top: its id

    // Entries: root 0, then parts and representations in depth-first order.
    ASSERT_EQ(structure.getEntryCount(), 11u);
    const std::vector<osg::NodePtr> expectedNodes = {
        root,           car,  at(car, {0}), at(left, {0}),  at(left, {0, 0}), at(i4, {0}),
        at(i4, {0, 0}), wire, at(car, {4}), at(graph, {1}), at(graph, {1, 0})};
    for (unsigned int id = 0; id < expectedNodes.size(); ++id)
        EXPECT_EQ(structure.entry(id)->getNode(), expectedNodes[id]) << id;
    EXPECT_EQ(childIds(structure, 0), (std::vector<unsigned int>{1, 9}));
    EXPECT_EQ(childIds(structure, 1), (std::vector<unsigned int>{2, 3, 5, 7, 8}));
    EXPECT_EQ(childIds(structure, 3), (std::vector<unsigned int>{4}));
    EXPECT_EQ(childIds(structure, 5), (std::vector<unsigned int>{6}));
    EXPECT_EQ(childIds(structure, 7), (std::vector<unsigned int>{}));
    EXPECT_EQ(childIds(structure, 9), (std::vector<unsigned int>{10}));

    // Referenced files off: the representations get their file reference only; the rest is Loaded.
    for (unsigned int id : {2u, 4u, 6u, 10u}) EXPECT_EQ(structure.entry(id)->getLoadState(), GeometryLoaded) << id;
    for (unsigned int id : {0u, 1u, 3u, 5u, 7u, 8u, 9u}) EXPECT_EQ(structure.entry(id)->getLoadState(), Loaded) << id;
    const osg::ExtReferencePtr wheel = osg::ExtReferencePtr::dcast(at(left, {0, 0, 0})->getCore());
    ASSERT_TRUE(wheel);
    EXPECT_EQ(wheel->getFilePath(), dataPath("parts/wheel.jt"));
    EXPECT_EQ(at(left, {0, 0, 0})->getNChildren(), 0u);
    EXPECT_TRUE(znFastGeometryLoader::loads().empty());
}

TEST_F(Walk, OccurrencesOverrideTransformsAndCoresAreSharedByReferenceText) {
    Structure structure;
    const osg::NodePtr root = import(structure, dataPath("walk_overrides.plmxml"), false);
    const osg::NodePtr graph = at(root, {0});
    ASSERT_TRUE(graph);
    ASSERT_EQ(graph->getNChildren(), 6u);

    const osg::NodePtr q = at(graph, {0});  // z has no transform of its own
    EXPECT_EQ(nameOf(q), "Q");
    ASSERT_EQ(q->getNChildren(), 2u);
    const osg::NodePtr qTransform = at(q, {0});
    EXPECT_EQ(translationOf(qTransform), osg::Vec3f(0.f, 0.f, 1000.f));
    EXPECT_EQ(nameOf(at(qTransform, {0})), "Q-geom");
    EXPECT_EQ(nameOf(at(q, {1})), "Q-geom");  // #none: no transform node for the representation

    const osg::NodePtr a = at(graph, {1}), b = at(graph, {2}), c = at(graph, {3}), d = at(graph, {4}),
                       e = at(graph, {5});
    EXPECT_EQ(nameOf(a), "A");
    EXPECT_EQ(translationOf(a), osg::Vec3f(0.f, 1000.f, 0.f));  // the view's occurrence beats the definition's
    EXPECT_EQ(translationOf(b), osg::Vec3f(0.f, 0.f, 1000.f));  // an empty occurrence transformRef
    EXPECT_EQ(translationOf(c), osg::Vec3f(1000.f, 0.f, 0.f));  // the definition's occurrence alone
    EXPECT_TRUE(matrixOf(d) == osg::Matrix());                  // names no Transform: a cached identity
    EXPECT_EQ(b->getCore(), e->getCore());
    EXPECT_NE(a->getCore(), b->getCore());

    // A representation's #t1 shares the instances' core once an instance has made it.
    EXPECT_NE(qTransform->getCore(), b->getCore());
    EXPECT_NE(at(a, {0, 0})->getCore(), b->getCore());
    for (const osg::NodePtr& instance : {b, c, d, e}) EXPECT_EQ(at(instance, {0, 0})->getCore(), b->getCore());
    EXPECT_EQ(translationOf(at(a, {0, 0})), osg::Vec3f(0.f, 0.f, 1000.f));
}

TEST_F(Walk, ASecondWalkStartsAfreshWithItsOwnSharedCores) {
    // The walk lets go of its cores, part facts and occurrence paths once the tree is built: a
    // second build finds nothing stale and shares cores only within its own tree.
    Structure structure;
    structure.setImportReferencedFiles(false);
    ASSERT_TRUE(structure.load(dataPath("walk_overrides.plmxml")));
    const osg::NodePtr first = structure.build();
    const osg::NodePtr second = structure.build();
    for (const osg::NodePtr& root : {first, second}) {
        const osg::NodePtr graph = at(root, {0});
        ASSERT_TRUE(graph);
        ASSERT_EQ(graph->getNChildren(), 6u);
        const osg::NodePtr a = at(graph, {1}), b = at(graph, {2}), e = at(graph, {5});
        EXPECT_EQ(translationOf(a), osg::Vec3f(0.f, 1000.f, 0.f));  // occurrences still override
        EXPECT_EQ(b->getCore(), e->getCore());
        EXPECT_EQ(at(e, {0, 0})->getCore(), b->getCore());
    }
    EXPECT_NE(at(first, {0, 2})->getCore(), at(second, {0, 2})->getCore());
}

TEST_F(Walk, OccurrenceMatchesTheWholeInstancePathOnly) {
    // z is placed twice, below x and below y; only the path a x z is overridden, and the
    // occurrence naming x alone matches no nested x.
    const std::string path = writeDocument(R"(
        <InstanceGraph rootRefs="#a">
          <Instance id="a" partRef="#p"/>
          <Instance id="x" name="X" partRef="#q"/>
          <Instance id="y" name="Y" partRef="#q"/>
          <Instance id="z" name="Z" partRef="#leaf" transformRef="#t0"/>
          <Part id="p" name="P" instanceRefs="#x #y"/>
          <Part id="q" name="Q" instanceRefs="#z"/>
          <Part id="leaf" name="Leaf"/>
          <Transform id="t0" type="translate">0 0 1</Transform>
          <Transform id="t1" type="translate">1 0 0</Transform>
        </InstanceGraph>
        <Occurrence id="o1" instanceRefs="a x z" transformRef="#t1"/>
        <Occurrence id="o2" instanceRefs="#x" transformRef="#t1"/>)");
    Structure structure;
    const osg::NodePtr p = at(import(structure, path), {0, 0});
    ASSERT_TRUE(p);
    ASSERT_EQ(p->getNChildren(), 2u);  // x and y have no transform: their part nodes hang here
    EXPECT_EQ(nameOf(at(p, {0})), "Q");
    EXPECT_EQ(nameOf(at(p, {0, 0})), "Z");
    EXPECT_EQ(translationOf(at(p, {0, 0})), osg::Vec3f(1000.f, 0.f, 0.f));
    EXPECT_EQ(translationOf(at(p, {1, 0})), osg::Vec3f(0.f, 0.f, 1000.f));
    EXPECT_EQ(nameOf(at(p, {1, 0, 0})), "Leaf");
}

TEST_F(Walk, OccurrencePathsCompareTheIdPartsOfTheirReferences) {
    // Four leaves below one part; each occurrence names its path in another way.
    const std::string path = writeDocument(R"(
        <InstanceGraph rootRefs="#top">
          <Instance id="top" partRef="#p"/>
          <Instance id="k1" name="K1" partRef="#leaf"/>
          <Instance id="k2" name="K2" partRef="#leaf"/>
          <Instance id="k3" name="K3" partRef="#leaf"/>
          <Instance id="k4" name="K4" partRef="#leaf" transformRef="#t0"/>
          <Part id="p" name="P" instanceRefs="#k1 #k2 #k3 #k4"/>
          <Part id="leaf" name="Leaf"/>
          <Transform id="t0" type="translate">0 0 1</Transform>
          <Transform id="t1" type="translate">1 0 0</Transform>
          <Transform id="t2" type="translate">2 0 0</Transform>
        </InstanceGraph>
        <Occurrence id="o1" instanceRefs="#top #k1" transformRef="#t1"/>
        <Occurrence id="o2" instanceRefs="other.plmxml#top #k2" transformRef="#t1"/>
        <Occurrence id="o3a" instanceRefs="top k3" transformRef="#t1"/>
        <Occurrence id="o3b" instanceRefs="#top #k3" transformRef="#t2"/>
        <Occurrence id="o4" instanceRefs="#top #k4 #k1" transformRef="#t2"/>)");
    Structure structure;
    const osg::NodePtr p = at(import(structure, path, false), {0, 0});
    ASSERT_TRUE(p);
    ASSERT_EQ(p->getNChildren(), 4u);
    EXPECT_EQ(translationOf(at(p, {0})), osg::Vec3f(1000.f, 0.f, 0.f));  // "#" references
    EXPECT_EQ(translationOf(at(p, {1})), osg::Vec3f(1000.f, 0.f, 0.f));  // the file part does not count
    EXPECT_EQ(translationOf(at(p, {2})), osg::Vec3f(1000.f, 0.f, 0.f));  // plain ids; the first of two wins
    EXPECT_EQ(translationOf(at(p, {3})), osg::Vec3f(0.f, 0.f, 1000.f));  // a longer path names no k4
}

TEST_F(Walk, InstanceThatPlacesItselfFarDownIsSkipped) {
    // A chain of 40 instances whose last part places i35 again: the way back is cut however
    // deep it starts.
    std::ostringstream text;
    text << R"(<InstanceGraph rootRefs="#i0">)";
    for (unsigned int k = 0; k < 40; ++k) {
        text << "<Instance id=\"i" << k << "\" partRef=\"#p" << k << "\"/>";
        text << "<Part id=\"p" << k << "\" name=\"P" << k << "\" instanceRefs=\"#i" << (k + 1 < 40 ? k + 1 : 35)
             << "\"/>";
    }
    text << "</InstanceGraph>";
    Structure structure;
    import(structure, writeDocument(text.str()));
    EXPECT_EQ(structure.getEntryCount(), 41u);
    EXPECT_EQ(structure.entry(40)->getChildCount(), 0u);
    EXPECT_TRUE(znLog::lines().empty());
}

struct MatrixCase {
    const char* transform;        // the Transform element
    std::vector<float> expected;  // storage order, column by column
};

TEST_F(Walk, FillsMatricesByKindAndCount) {
    const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const MatrixCase cases[] = {
        // rotate and general3: value k to row k mod 3 of column k div 3
        {R"(<Transform id="t" type="rotate">0 1 0 -1 0 0 0 0 1</Transform>)",
         {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {R"(<Transform id="t" type="general3">1 2 3 4 5 6 7 8 9</Transform>)",
         {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1}},
        {R"(<Transform id="t" type="rotate">1 0 0 0 1 0 0 0</Transform>)", identity},
        // translate: metres to millimetres
        {R"(<Transform id="t" type="translate">1 2 3</Transform>)",
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1000, 2000, 3000, 1}},
        {R"(<Transform id="t" type="translate">-0.5 0.25 0</Transform>)",
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -500, 250, 0, 1}},
        {R"(<Transform id="t" type="translate">1 2 3 4</Transform>)", identity},
        // a translation that overflows in millimetres is not applied; one just below is
        {R"(<Transform id="t" type="translate">0 1e36 0</Transform>)", identity},
        {R"(<Transform id="t" type="translate">3e35 0 -3e35</Transform>)",
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3e38f, 0, -3e38f, 1}},
        // scale: one factor on the diagonal
        {R"(<Transform id="t" type="scale">2.5</Transform>)", {2.5, 0, 0, 0, 0, 2.5, 0, 0, 0, 0, 2.5, 0, 0, 0, 0, 1}},
        {R"(<Transform id="t" type="scale">2 3</Transform>)", identity},
        // general (also without a type): sixteen values in storage order, translation scaled
        {R"(<Transform id="t" type="general">1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16</Transform>)",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13000, 14000, 15000, 16}},
        {R"(<Transform id="t">1 0 0 0 0 1 0 0 0 0 1 0 0.001 0 0 1</Transform>)",
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1}},
        {R"(<Transform id="t">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0</Transform>)", identity},
        {R"(<Transform id="t">1 0 0 0 0 1 0 0 0 0 1 0 0 0 -1e36 1</Transform>)", identity},
        // an unknown kind stays general
        {R"(<Transform id="t" type="shear">1 2 3</Transform>)", identity},
    };
    for (const MatrixCase& c : cases) {
        SCOPED_TRACE(c.transform);
        const std::string path = writeDocument(
            std::string(R"(<InstanceGraph rootRefs="i"><Instance id="i" partRef="p" transformRef="#t"/>)") +
            c.transform + R"(<Part id="p"/></InstanceGraph>)");
        Structure structure;
        const osg::NodePtr instanceNode = at(import(structure, path), {0, 0});
        ASSERT_TRUE(instanceNode);
        const float* m = matrixOf(instanceNode).getValues();
        EXPECT_EQ(std::vector<float>(m, m + 16), c.expected);
    }
}

TEST_F(Walk, InstanceThatPlacesItselfIsSkippedLikeAnUnresolvedOne) {
    // a places p, p places b and a again; b places q, q places a: every way back to a is cut.
    const std::string path = writeDocument(R"(
        <InstanceGraph rootRefs="#a">
          <Instance id="a" partRef="#p"/>
          <Instance id="b" partRef="#q"/>
          <Part id="p" name="P" instanceRefs="#b #a"/>
          <Part id="q" name="Q" instanceRefs="#a #b"/>
        </InstanceGraph>)");
    Structure structure;
    const osg::NodePtr root = import(structure, path);
    const osg::NodePtr p = at(root, {0, 0});
    EXPECT_EQ(nameOf(p), "P");
    ASSERT_EQ(p->getNChildren(), 1u);
    EXPECT_EQ(nameOf(at(p, {0})), "Q");
    EXPECT_EQ(at(p, {0})->getNChildren(), 0u);
    EXPECT_EQ(structure.getEntryCount(), 3u);
    EXPECT_TRUE(znLog::lines().empty());
}

TEST_F(Walk, SameInstanceBesideItselfIsWalkedEachTime) {
    // Not a cycle: the second use of i is not on the path of the first.
    const std::string path = writeDocument(R"(
        <InstanceGraph rootRefs="#top">
          <Instance id="top" partRef="#a"/>
          <Instance id="i" name="I" partRef="#w"/>
          <Part id="a" name="A" instanceRefs="#i #i"/>
          <Part id="w" name="W"/>
        </InstanceGraph>)");
    Structure structure;
    const osg::NodePtr a = at(import(structure, path), {0, 0});
    ASSERT_EQ(a->getNChildren(), 2u);
    EXPECT_NE(at(a, {0}), at(a, {1}));
    EXPECT_EQ(structure.getEntryCount(), 4u);
}

/// The nodes below `node` down to the file references, one a line, indented by depth: the name,
/// and the translation when it moves.
std::string outlineBelow(const osg::NodePtr& node, int depth = 0) {
    std::string text;
    for (unsigned int i = 0; i < node->getNChildren(); ++i) {
        const osg::NodePtr child = node->getChild(i);
        if (hasCore<osg::ExtReference>(child)) continue;
        text += std::string(2 * depth, ' ') + nameOf(child);
        const osg::Vec3f moved = translationOf(child);
        if (moved != osg::Vec3f(0.f, 0.f, 0.f)) {
            std::ostringstream at;
            at << " at " << moved[0] << " " << moved[1] << " " << moved[2];
            text += at.str();
        }
        text += "\n" + outlineBelow(child, depth + 1);
    }
    return text;
}

/// A chain of compounds as long as the file: each Representation c<k> holds a CompoundRep
/// c<k+1>, which the Representation of that id written later replaces in the registry; the
/// CompoundRep c<depth> inside "last" comes after the one inside c<depth-1>, so it is the one found.
std::string compoundChain(unsigned int depth) {
    std::ostringstream text;
    for (unsigned int k = 0; k < depth; ++k)
        text << "<Representation id=\"c" << k << "\"><CompoundRep id=\"c" << k + 1 << "\"/></Representation>";
    text << "<Representation id=\"last\"><CompoundRep id=\"c" << depth
         << "\" name=\"Leaf\" format=\"WRL\" location=\"a.wrl\"/></Representation>";
    return text.str();
}

TEST_F(Walk, CompoundRepresentationsPlaceTheirMembersInOrder) {
    const unsigned int chainDepth = 3 * PLMXMLProductStructure::maxNestingDepth;
    struct Case {
        const char* what;
        std::string representationRefs;
        std::string representations;
        const char* outline;  // the nodes below the part node
        std::string entries;  // the element ids of the part entry's children
    };
    const Case cases[] = {
        // The container's own transform and file are not used; a member's transform is. A member
        // is named by its own name, else by the naming context; a plain representation by its part.
        {"named by their own name or the context", "#r #plain",
         R"(<Representation id="r" format="WRL" location="ignored.wrl" transformRef="#t">
              <CompoundRep id="named" name="Named" format="JT" location="a.jt"/>
              <CompoundRep id="unnamed" format="JT" location="b.jt" transformRef="#t"/>
            </Representation>
            <Representation id="plain" name="OwnNameUnused" format="WRL" location="c.wrl"/>)",
         "Named\n<none> at 1000 0 0\n  P-geom\nP-geom\n", "named unnamed plain"},
        // The inner CompoundRep is registered first under "c", then the outer one replaces it, so
        // the outer one's member "c" is the outer one itself: it is expanded once.
        {"containing itself", "#r",
         R"(<Representation id="r">
              <CompoundRep id="leaf" name="Leaf" format="WRL" location="a.wrl"/>
              <CompoundRep id="c"><CompoundRep id="c"/></CompoundRep>
            </Representation>)",
         "Leaf\n", "leaf"},
        {"a chain past the nesting bound is expanded whole", "#c0", compoundChain(chainDepth), "Leaf\n",
         "c" + std::to_string(chainDepth)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        znHost::resetRecords();
        const std::string path = writeDocument(
            R"(<InstanceGraph rootRefs="#i"><Instance id="i" partRef="#p"/><Part id="p" name="P" representationRefs=")" +
            c.representationRefs + R"("/><Transform id="t" type="translate">1 0 0</Transform></InstanceGraph>)" +
            c.representations);
        Structure structure;
        const osg::NodePtr part = at(import(structure, path, false), {0, 0});
        ASSERT_TRUE(part);
        EXPECT_EQ(outlineBelow(part), c.outline);
        std::string entries;
        for (unsigned int child : childIds(structure, 1))
            entries += (entries.empty() ? "" : " ") + structure.entry(child)->getElement()->getId();
        EXPECT_EQ(entries, c.entries);
        EXPECT_TRUE(znLog::lines().empty());
    }
}

/// A chain of `depth` instances, each part placing the next instance.
std::string chainDocument(unsigned int depth) {
    std::ostringstream text;
    text << R"(<InstanceGraph rootRefs="#i0">)";
    for (unsigned int k = 0; k < depth; ++k) {
        text << "<Instance id=\"i" << k << "\" partRef=\"#p" << k << "\"/>";
        text << "<Part id=\"p" << k << "\" name=\"P" << k << "\"";
        if (k + 1 < depth) text << " instanceRefs=\"#i" << (k + 1) << "\"";
        text << "/>";
    }
    text << "</InstanceGraph>";
    return text.str();
}

TEST_F(Walk, ChainAtTheNestingBoundIsBuiltWhole) {
    Structure structure;
    import(structure, writeDocument(chainDocument(PLMXMLProductStructure::maxNestingDepth)));
    EXPECT_EQ(structure.getEntryCount(), PLMXMLProductStructure::maxNestingDepth + 1);
    EXPECT_TRUE(znLog::lines().empty());
}

TEST_F(Walk, ChainPastTheNestingBoundIsCutWithOneLogLine) {
    Structure structure;
    const std::string path = writeDocument(chainDocument(PLMXMLProductStructure::maxNestingDepth + 500));
    import(structure, path);
    EXPECT_EQ(structure.getEntryCount(), PLMXMLProductStructure::maxNestingDepth + 1);
    ASSERT_EQ(znLog::lines().size(), 1u);
    EXPECT_NE(znLog::lines()[0].find("'i1000'"), std::string::npos) << znLog::lines()[0];
    EXPECT_NE(znLog::lines()[0].find(path), std::string::npos) << znLog::lines()[0];
    // The deepest part built has no child.
    osg::NodePtr node = at(structure.entry(0)->getNode(), {0});
    for (unsigned int k = 0; k < PLMXMLProductStructure::maxNestingDepth; ++k) node = at(node, {0});
    ASSERT_TRUE(node);
    EXPECT_EQ(nameOf(node), "P999");
    EXPECT_EQ(node->getNChildren(), 0u);
}

/// Parts that each place the same sub-assembly twice, `depth` levels: 2^depth - 1 placements
/// from a file of a few lines per level.
std::string doublingDocument(unsigned int depth) {
    std::ostringstream text;
    text << R"(<InstanceGraph rootRefs="#a0">)";
    for (unsigned int k = 0; k < depth; ++k) {
        text << "<Instance id=\"a" << k << "\" partRef=\"#p" << k << "\"/>";
        text << "<Instance id=\"b" << k << "\" partRef=\"#p" << k << "\"/>";
        text << "<Part id=\"p" << k << "\" name=\"P" << k << "\"";
        if (k + 1 < depth) text << " instanceRefs=\"#a" << (k + 1) << " #b" << (k + 1) << "\"";
        text << "/>";
    }
    text << "</InstanceGraph>";
    return text.str();
}

/// A builder whose bound on placed instances a test sets.
class BoundedStructure : public Structure {
public:
    explicit BoundedStructure(unsigned int limit) { placedInstanceLimit = limit; }
    static constexpr unsigned int defaultLimit = maxPlacedInstances;
};

TEST_F(Walk, PlacementsPastTheBoundAreLeftOutWithOneLogLine) {
    // Ten levels place 1023 instances, each with its part entry.
    const std::string path = writeDocument(doublingDocument(10));
    struct Case {
        unsigned int limit;
        unsigned int entries;  // the root entry and one per placed instance
        std::size_t logLines;
    };
    for (const Case& c :
         {Case{BoundedStructure::defaultLimit, 1024, 0}, Case{1023, 1024, 0}, Case{1022, 1023, 1}, Case{5, 6, 1}}) {
        SCOPED_TRACE(c.limit);
        znHost::resetRecords();
        BoundedStructure structure(c.limit);
        import(structure, path);
        EXPECT_EQ(structure.getEntryCount(), c.entries);
        ASSERT_EQ(znLog::lines().size(), c.logLines);
        if (c.logLines) {
            EXPECT_NE(znLog::lines()[0].find(path), std::string::npos) << znLog::lines()[0];
            EXPECT_NE(znLog::lines()[0].find(std::to_string(c.limit) + " instances"), std::string::npos)
                << znLog::lines()[0];
        }
    }
    // Walked depth first: with five placements the chain a0 ... a4 is built, nothing beside it.
    BoundedStructure structure(5);
    osg::NodePtr node = at(import(structure, path), {0, 0});
    for (unsigned int k = 0; k < 4; ++k) {
        ASSERT_TRUE(node);
        EXPECT_EQ(nameOf(node), "P" + std::to_string(k));
        EXPECT_EQ(node->getNChildren(), 1u);
        node = at(node, {0});
    }
    EXPECT_EQ(nameOf(node), "P4");
    EXPECT_EQ(node->getNChildren(), 0u);
}

/// The nodes of the subtree, the root included.
std::size_t nodeCount(const osg::NodePtr& root) {
    std::size_t count = 0;
    osg::visitSubtree(root, [&count](const osg::Node&) { ++count; });
    return count;
}

TEST_F(Walk, RepresentationsCountAgainstTheBoundOnPlacements) {
    // Twelve levels that place the next twice, down to an assembly of 1,000 representations:
    // 4,096 copies of the leaf, about 8 million nodes once loaded, from a file of 70 KB.
    std::string references, representations;
    for (unsigned int k = 0; k < 1000; ++k) {
        const std::string id = "r" + std::to_string(k);
        references += "#" + id + " ";
        representations += "<Representation id=\"" + id + "\" format=\"JT\" location=\"" + id + ".jt\"/>";
    }
    std::string body = doublingDocument(13);
    const std::string leaf = "name=\"P12\"";
    body.replace(body.find(leaf), leaf.size(), leaf + " representationRefs=\"" + references + "\"");
    BoundedStructure structure(1000);
    const osg::NodePtr root = import(structure, writeDocument(body + representations), false);
    ASSERT_TRUE(root);
    // The chain a0 ... a12 takes 13 placements, the first 987 representations the rest.
    EXPECT_EQ(structure.getEntryCount(), 1001u);
    EXPECT_LE(nodeCount(root), 3000u);
    ASSERT_EQ(znLog::lines().size(), 1u);
    EXPECT_NE(znLog::lines()[0].find("1000 instances, representations"), std::string::npos) << znLog::lines()[0];
    EXPECT_NE(znLog::lines()[0].find("representation 'r987'"), std::string::npos) << znLog::lines()[0];
}

TEST_F(Walk, CompoundRepresentationsNamingTheSameCompoundTwiceStopAtTheBound) {
    // Each compound holds two members with the id of the next level; a later element hides an
    // earlier one of the same id, so both name the one that holds the next level: 2^30 members
    // to place from one part.
    std::string compounds;
    for (unsigned int k = 30; k > 0; --k) {
        const std::string id = "c" + std::to_string(k);
        compounds = "<CompoundRep id=\"" + id + "\" format=\"JT\" location=\"x.jt\"/><CompoundRep id=\"" + id +
                    "\" format=\"JT\" location=\"x.jt\">" + compounds + "</CompoundRep>";
    }
    const std::string body = R"(<InstanceGraph rootRefs="#i"><Instance id="i" partRef="#p"/>
        <Part id="p" name="P" representationRefs="#r"/></InstanceGraph><Representation id="r">)" +
                             compounds + "</Representation>";
    BoundedStructure structure(1000);
    const osg::NodePtr root = import(structure, writeDocument(body), false);
    ASSERT_TRUE(root);
    EXPECT_LE(structure.getEntryCount(), 1001u);
    // The members form a binary tree: about as many compounds are expanded as members placed.
    EXPECT_GT(structure.getEntryCount(), 400u);
    EXPECT_LE(nodeCount(root), 3000u);
    ASSERT_EQ(znLog::lines().size(), 1u);
    EXPECT_NE(znLog::lines()[0].find("representation 'c"), std::string::npos) << znLog::lines()[0];
}

TEST_F(Walk, DoublingAssemblyThirtyLevelsDeepStopsAtTheBound) {
    // 2^30 - 1 placements asked for: the walk stops at the bound instead of exhausting memory.
    BoundedStructure structure(1000);
    const osg::NodePtr root = import(structure, writeDocument(doublingDocument(30)));
    ASSERT_TRUE(root);
    EXPECT_EQ(structure.getEntryCount(), 1001u);
    EXPECT_EQ(znLog::lines().size(), 1u);
}

}  // namespace
}  // namespace BuilderTests

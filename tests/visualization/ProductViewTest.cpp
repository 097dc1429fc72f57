// Documents that name no instance graph roots: the product view's occurrence tree, the instances
// that no part places, the instances below the root, and geometry named through data sets.
#include "tests/visualization/BuilderSupport.h"

#include "platform/host/ExtReference.h"
#include "platform/host/znFastGeometryLoader.h"
#include "platform/host/znLog.h"
#include "visualization/DataSetLocation.h"
#include "xml/cad/CADDataSet.h"
#include "xml/cad/CADOccurrence.h"
#include "xml/cad/CADProductDef.h"
#include "xml/cad/CADRootElement.h"

#include <cmath>
#include <sstream>

namespace BuilderTests {
namespace {

using Kelo::Visualization::GeometryNotLoaded;
using Kelo::XML::CAD::CADBase;
using Kelo::XML::CAD::CADExternalFile;
using Kelo::XML::CAD::CADOccurrence;

/// The tree of node names, one node a line, indented by depth; ExtReference nodes show their path.
std::string outline(const osg::NodePtr& node, int depth = 0) {
    std::string text = std::string(2 * depth, ' ') + nameOf(node);
    if (hasCore<osg::ExtReference>(node)) text += " -> " + osg::ExtReferencePtr::dcast(node->getCore())->getFilePath();
    text += "\n";
    // below a loaded file only its root counts here
    if (hasCore<osg::ExtReference>(node)) return text;
    // Children are printed in scene order, so a comparison also fails when siblings are swapped.
    for (unsigned int i = 0; i < node->getNChildren(); ++i) text += outline(node->getChild(i), depth + 1);
    return text;
}

/// Entry id: name [child ids], one entry a line.
std::string entryOutline(Structure& structure) {
    std::ostringstream text;
    for (unsigned int id = 0; id < structure.getEntryCount(); ++id) {
        // A leaf prints empty brackets, and the separator goes before the second and later ids:
        // "2: rear axle [3 4]".
        text << id << ": " << structure.getName(id) << " [";
        for (unsigned int i = 0; i < structure.getChildCount(id); ++i)
            text << (i ? " " : "") << structure.getChildId(id, i);
        text << "]\n";
    }
    return text.str();
}

// Scene lengths are 1000 times the written ones and local matrices can come out of an inversion,
// so the comparison allows 1e-3 where exact equality could fail on float rounding.
bool near(const osg::Matrix& a, const osg::Matrix& b) {
    return a.equals(b, 1e-3f);
}

// Shape of real exports: instances and part views without roots in the product definition, the
// hierarchy in a view below the root, names on root-level revisions.
const char* const exportShape = R"(<?xml version="1.0" encoding="utf-8"?>
<PLMXML xmlns="http://www.plmxml.org/Schemas/PLMXMLSchema" schemaVersion="6">
<Header id="h" traverseRootRefs="#pv"/>
<ProductRevision id="rCar" name="car"><UserData><UserValue title="Owner" value="design"/></UserData></ProductRevision>
<ProductRevision id="rAxle" name="rear axle"/>
<ProductRevision id="rWheel" name="rear wheel"><UserData><UserValue title="Material" value="steel"/></UserData></ProductRevision>
<ProductDef id="pd"><InstanceGraph id="ig">
  <ProductInstance id="iAxle" partRef="#vAxle" transformRef="tA" sequenceNumber="10"><Transform id="tA">1 0 0 0 0 1 0 0 0 0 1 0 0 0 2 1</Transform></ProductInstance>
  <ProductInstance id="iLeft" partRef="#vWheel" transformRef="tL" sequenceNumber="10"><Transform id="tL">1 0 0 0 0 1 0 0 0 0 1 0 -1 0 0 1</Transform></ProductInstance>
  <ProductInstance id="iRight" partRef="#vWheel" transformRef="tR" sequenceNumber="20" quantity="1"><Transform id="tR">1 0 0 0 0 1 0 0 0 0 1 0 1 0 0 1</Transform></ProductInstance>
  <ProductRevisionView id="vAxle" revisionRef="#rAxle"/>
  <ProductRevisionView id="vWheel" revisionRef="#rWheel"/>
</InstanceGraph></ProductDef>
<ProductView id="pv" rootRefs="oCar" primaryOccurrenceRef="oCar">
  <!-- children by occurrenceRefs -->
  <Occurrence id="oCar" instancedRef="#rCar" occurrenceRefs="oAxle"><Transform>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</Transform></Occurrence>
  <!-- children only by their parentRef: oLeft before oRight, as written -->
  <Occurrence id="oAxle" instancedRef="#rAxle" parentRef="#oCar" instanceRefs="#iAxle"/>
  <Occurrence id="oLeft" instancedRef="#rWheel" parentRef="#oAxle" instanceRefs="#iLeft">
    <UserData type="AttributesInContext"><UserValue title="SequenceNumber" value="10"/></UserData></Occurrence>
  <Occurrence id="oRight" instancedRef="#rWheel" parentRef="#oAxle" instanceRefs="#iRight"/>
</ProductView>
<Form id="f" name="unread"/>
</PLMXML>)";

using ProductView = BuilderTest;

TEST_F(ProductView, OccurrenceTreeBecomesTheSceneAndTheEntryTree) {
    Structure structure;
    // The last argument switches off reading of referenced files, so just the structure is tested.
    // The header names the view, the view names oCar, and the wheels are found through their
    // parentRef.
    const osg::NodePtr root = import(structure, write("export.xml", exportShape), false);
    ASSERT_TRUE(root);
    // Root occurrence: its own (absolute) transform, nothing above it; the others the transforms
    // of their instances. Transform node and part node carry the revision's name.
    EXPECT_EQ(outline(root), "export.xml\n"
                             "  <none>\n"
                             "    car\n"
                             "      car\n"
                             "        rear axle\n"
                             "          rear axle\n"
                             "            rear wheel\n"
                             "              rear wheel\n"
                             "            rear wheel\n"
                             "              rear wheel\n");
    // Ids are given depth first in document order, after entry 0 for the document: car 1, axle 2,
    // then the left and right wheel. Transform and part node of one occurrence share a single
    // entry, so ten scene nodes give five entries.
    EXPECT_EQ(entryOutline(structure), "0: export.xml [1]\n"
                                       "1: car [2]\n"
                                       "2: rear axle [3 4]\n"
                                       "3: rear wheel []\n"
                                       "4: rear wheel []\n");
    // The document has a product definition at root level, so entry 0 stands for that element. The
    // next test shows what it holds without one.
    EXPECT_TRUE(dynamic_cast<Kelo::XML::CAD::CADProductDef*>(structure.entry(0)->getElement()));
    EXPECT_EQ(structure.entry(3)->getElement()->getId(), "oLeft");
    EXPECT_EQ(structure.entry(4)->getElement()->getId(), "oRight");
    // The indices lead from the root through the unnamed graph node, the car's transform node and
    // the car's part node to the axle's transform node.
    const osg::NodePtr axle = at(root, {0, 0, 0, 0});
    // A matrix starts as the identity and set takes row, then column. The instance iAxle writes
    // its translation last, as 0 0 2, which becomes 2000 in row 2 of column 3.
    EXPECT_TRUE(near(matrixOf(axle), [] {
        osg::Matrix m;
        m.set(2, 3, 2000.f);
        return m;
    }()));
    // From the axle's transform node, index 0 is its part node and index 1 the second wheel. That
    // is oRight, whose instance moves it by 1 in x, hence 1000.
    EXPECT_TRUE(near(matrixOf(at(axle, {0, 1})), [] {
        osg::Matrix m;
        m.set(0, 3, 1000.f);
        return m;
    }()));

    // The occurrence's user values, then those of the revision it shows.
    EXPECT_EQ(structure.getUserDataText(3),
              "<UserData><UserValue type=\"string\" title=\"SequenceNumber\" value=\"10\"></UserValue>"
              "<UserValue type=\"string\" title=\"Material\" value=\"steel\"></UserValue></UserData>");
    // The right wheel has no values of its own and shows just those of the revision. The left
    // wheel's sequence number does not leak into it although both show the same revision.
    EXPECT_EQ(structure.getUserDataText(4),
              "<UserData><UserValue type=\"string\" title=\"Material\" value=\"steel\"></UserValue></UserData>");
    // Neither the axle's occurrence nor its revision carries user values, and the result is an
    // empty text, not an empty UserData element.
    EXPECT_EQ(structure.getUserDataText(2), "");

    // Every occurrence can be switched off by its entry id.
    structure.setActive(3, false);
    EXPECT_FALSE(structure.isActive(3));
    EXPECT_TRUE(structure.isActive(4));
    // Elements the import has no use for, such as the Form at the end of the document, must not
    // produce log lines.
    EXPECT_TRUE(znLog::lines().empty());
}

TEST_F(ProductView, ViewWithoutProductDefinitionAndOccurrencesWithoutInstanceOrRevision) {
    // No product definition; oB names no instance and no revision; its own transform is made
    // local to the root occurrence's.
    Structure structure;
    // The view names no roots, so oA is the root because it has no parentRef. The references of oC
    // lead nowhere, yet it is still placed under its own id. The name written on oA is not used
    // either: the id is shown.
    const osg::NodePtr root = import(structure, write("view.xml", R"(<PLMXML>
      <ProductView id="pv">
        <Occurrence id="oA" name="ignored"><Transform>1 0 0 0 0 1 0 0 0 0 1 0 0 0 1 1</Transform></Occurrence>
        <Occurrence id="oB" parentRef="oA"><Transform>1 0 0 0 0 1 0 0 0 0 1 0 3 0 1 1</Transform></Occurrence>
        <Occurrence id="oC" parentRef="oA" instanceRefs="#nowhere" instancedRef="#nothing"><Material id="m" name="Red"/></Occurrence>
      </ProductView></PLMXML>)"),
                                     false);
    // oC's material node goes beside its part node, as an instance's does.
    EXPECT_EQ(outline(root),
              "view.xml\n  <none>\n    oA\n      oA\n        oB\n          oB\n        Red\n        oC\n");
    // The material node Red is part of the scene but takes no entry, so the ids run on from oB to
    // oC without a gap.
    EXPECT_EQ(entryOutline(structure), "0: view.xml [1]\n1: oA [2 3]\n2: oB []\n3: oC []\n");
    // With no product definition in the document, entry 0 falls back on the root element.
    EXPECT_TRUE(dynamic_cast<Kelo::XML::CAD::CADRootElement*>(structure.entry(0)->getElement()));
    // Both matrices are absolute: oA lies at (0, 0, 1) and oB at (3, 0, 1). Relative to oA that
    // leaves (3, 0, 0), or 3000 in x. Without the conversion the z offset would be applied twice.
    EXPECT_TRUE(near(matrixOf(at(root, {0, 0, 0, 0})), [] {
        osg::Matrix m;
        m.set(0, 3, 3000.f);
        return m;
    }()));
}

TEST_F(ProductView, AbsoluteTransformBelowRotatedAndScaledParentIsMadeLocal) {
    // The parent's instance turns 90 degrees about z, scales by 2 and moves by (1, 2, 3); the
    // child's written matrix is the parent's times a local move by (5, 0, 0) turned 90 degrees
    // about x: the scene must show exactly that local matrix below the parent.
    Structure structure;
    // Each group of four written numbers is a column. The parent sends x to (0, 2, 0), so the
    // local move (5, 0, 0) lands on (0, 10, 0) + (1, 2, 3) = (1, 12, 3), the translation written
    // for oC. The rotation alone would not show a forgotten scale, hence the factor 2.
    const osg::NodePtr root = import(structure, write("turned.xml", R"(<PLMXML>
      <Instance id="iP" partRef="vP"><Transform>0 2 0 0 -2 0 0 0 0 0 2 0 1 2 3 1</Transform></Instance>
      <Part id="vP"/>
      <ProductView id="pv" rootRefs="oP">
        <Occurrence id="oP" instanceRefs="iP" occurrenceRefs="oC"/>
        <Occurrence id="oC"><Transform>0 2 0 0 0 0 2 0 2 0 0 0 1 12 3 1</Transform></Occurrence>
      </ProductView></PLMXML>)"),
                                     false);
    const osg::NodePtr child = at(root, {0, 0, 0, 0});
    // The indices pass the graph, the parent's transform node and its part node. Checking the name
    // first makes a changed node layout fail here and not as a puzzling matrix difference.
    ASSERT_EQ(nameOf(child), "oC");
    osg::Matrix local;  // columns: x -> x, y -> z, z -> -y; translation (5000, 0, 0)
    // The matrix starts as the identity, so the diagonal places that the quarter turn empties, (1,
    // 1) and (2, 2), have to be set to zero by hand.
    local.set(0, 0, 1.f);
    local.set(1, 1, 0.f);
    local.set(2, 1, 1.f);
    local.set(1, 2, -1.f);
    local.set(2, 2, 0.f);
    local.set(0, 3, 5000.f);
    EXPECT_TRUE(near(matrixOf(child), local));
}

TEST_F(ProductView, CyclesAndTheBoundsEndTheWalk) {
    // oA lists oB, oB's children come by parentRef (oC), oC lists oA again and itself.
    Structure structure;
    // oB is tied to oA twice, by occurrenceRefs and by its own parentRef, so the document also
    // checks that such a child is not placed twice.
    const osg::NodePtr root = import(structure, write("cycle.xml", R"(<PLMXML><ProductView id="pv" rootRefs="oA">
        <Occurrence id="oA" occurrenceRefs="oB"/><Occurrence id="oB" parentRef="oA"/>
        <Occurrence id="oC" parentRef="#oB" occurrenceRefs="oA oC"/></ProductView></PLMXML>)"),
                                     false);
    // When oC is reached, oA and oC itself are already on the path from the root, so both
    // references are dropped and oC ends as a leaf with no children.
    EXPECT_EQ(entryOutline(structure), "0: cycle.xml [1]\n1: oA [2]\n2: oB [3]\n3: oC []\n");

    // A view whose occurrences all name each other as parents has no root: the walk falls back on
    // the instances of the document.
    Structure parentsOnly;
    const osg::NodePtr fallback = import(parentsOnly, write("parents.xml", R"(<PLMXML>
        <Instance id="i1" partRef="p1"/><Part id="p1" name="loose part"/>
        <ProductView><Occurrence id="oA" parentRef="oB"/><Occurrence id="oB" parentRef="oA"/></ProductView></PLMXML>)"),
                                         false);
    // The part hangs directly below the graph node: its instance has no transform, so no transform
    // node is made for it.
    EXPECT_EQ(outline(fallback), "parents.xml\n  <none>\n    loose part\n");

    // A chain deeper than the bound: the first occurrence left out is named once.
    std::string chain = "<PLMXML><ProductView rootRefs=\"o0\">";
    // Five occurrences more than the bound allows, so the walk has to stop inside the chain. The
    // last one refers to an id that does not exist, which the walk does not reach.
    const unsigned int depth = PLMXMLProductStructure::maxNestingDepth + 5;
    for (unsigned int i = 0; i < depth; ++i)
        chain += "<Occurrence id=\"o" + std::to_string(i) + "\" occurrenceRefs=\"o" + std::to_string(i + 1) + "\"/>";
    chain += "</ProductView></PLMXML>";
    // The log is shared by the imports of this test, so it is cleared before each one whose lines
    // are counted.
    znHost::resetRecords();
    Structure deep;
    import(deep, write("deep.xml", chain), false);
    // One entry for the document plus one for each occurrence up to the bound. Counting starts at
    // o0, so the last one placed is o999.
    EXPECT_EQ(deep.getEntryCount(), PLMXMLProductStructure::maxNestingDepth + 1);
    ASSERT_EQ(znLog::lines().size(), 1u);
    // The literal o1000 depends on a bound of 1000 and has to be changed together with
    // maxNestingDepth. The occurrences below it cause no further lines, since the walk does not
    // descend past the first one left out.
    EXPECT_NE(znLog::lines()[0].find("Occurrence 'o1000'"), std::string::npos) << znLog::lines()[0];

    // Occurrences count against the bound on placements as instances do.
    struct BoundedStructure : Structure {
        // The limit is lowered in the constructor because it has to be in force before the import
        // starts. Three placements keep the document short.
        BoundedStructure() { placedInstanceLimit = 3; }
    };
    znHost::resetRecords();
    BoundedStructure bounded;
    import(bounded,
           write("five.xml", R"(<PLMXML><ProductView rootRefs="o1"><Occurrence id="o1" occurrenceRefs="o2 o3 o4 o5"/>
        <Occurrence id="o2"/><Occurrence id="o3"/><Occurrence id="o4"/><Occurrence id="o5"/></ProductView></PLMXML>)"),
           false);
    // o1 uses the first of the three placements, o2 and o3 the other two. o4 is the first one
    // refused and the one named in the log, while o5 is left out without a line of its own.
    EXPECT_EQ(entryOutline(bounded), "0: five.xml [1]\n1: o1 [2 3]\n2: o2 []\n3: o3 []\n");
    ASSERT_EQ(znLog::lines().size(), 1u);
    EXPECT_NE(znLog::lines()[0].find("occurrence 'o4'"), std::string::npos) << znLog::lines()[0];
}

TEST_F(ProductView, DataSetFilesCountAgainstTheBoundOnPlacements) {
    // An occurrence tree twelve levels deep in which each occurrence lists both of the next
    // level's, down to a revision whose rendering data set lists 1,000 files: 4,096 leaves,
    // about 8 million nodes once loaded, from a file of 70 KB.
    std::string text = R"(<PLMXML><ProductView rootRefs="a0">)";
    for (unsigned int k = 0; k < 13; ++k) {
        const std::string next = std::to_string(k + 1);
        const std::string below = k < 12 ? " occurrenceRefs=\"a" + next + " b" + next + "\"" : " instancedRef=\"#r\"";
        text += "<Occurrence id=\"a" + std::to_string(k) + "\"" + below + "/><Occurrence id=\"b" + std::to_string(k) +
                "\"" + below + "/>";
    }
    text += R"(</ProductView><ProductRevision id="r" name="leaf">
        <AssociatedDataSet dataSetRef="#ds" role="IMAN_Rendering"/></ProductRevision><DataSet id="ds" memberRefs=")";
    std::string files;
    for (unsigned int k = 0; k < 1000; ++k) {
        const std::string id = "f" + std::to_string(k);
        text += "#" + id + " ";
        files += "<ExternalFile id=\"" + id + "\" locationRef=\"" + id + ".jt\" format=\"jt\"/>";
    }
    text += "\"/>" + files + "</PLMXML>";
    struct BoundedStructure : Structure {
        BoundedStructure() { placedInstanceLimit = 1000; }
    };
    BoundedStructure structure;
    const osg::NodePtr root = import(structure, write("export.xml", text), false);
    ASSERT_TRUE(root);
    // The chain a0 ... a12 takes 13 placements, the first 987 files of the leaf the rest.
    EXPECT_EQ(structure.getEntryCount(), 1001u);
    std::size_t nodes = 0;
    osg::visitSubtree(root, [&nodes](const osg::Node&) { ++nodes; });
    EXPECT_LE(nodes, 3000u);
    ASSERT_EQ(znLog::lines().size(), 1u);
    EXPECT_NE(znLog::lines()[0].find("1000 instances, representations and data-set files"), std::string::npos)
        << znLog::lines()[0];
    EXPECT_NE(znLog::lines()[0].find("data-set file 'f987'"), std::string::npos) << znLog::lines()[0];
}

TEST_F(ProductView, DocumentNamingRootsImportsAsWithoutTheRootLevelView) {
    // The instance graph names its root, and that decides the outcome: the view and the data set
    // of the other block must then have no effect.
    const std::string definition = R"(<ProductDef id="pd"><InstanceGraph rootRefs="i1">
        <Instance id="i1" partRef="p1"><Transform>1 0 0 0 0 1 0 0 0 0 1 0 1 0 0 1</Transform></Instance>
        <Part id="p1" name="named" revisionRef="r1"/></InstanceGraph></ProductDef>)";
    // Each part of this block would show if it were used: the view moves the part by 9 in y, and
    // the data set would add a reference to x.jt below it.
    const std::string extras =
        R"(<ProductRevision id="r1" name="revision"><AssociatedDataSet dataSetRef="ds" role="IMAN_Rendering"/></ProductRevision>
        <DataSet id="ds" memberRefs="f"/><ExternalFile id="f" locationRef="x.jt" format="jt"/>
        <ProductView id="pv" rootRefs="o1" state="active"><Occurrence id="o1" instanceRefs="i1"><Transform>1 0 0 0 0 1 0 0 0 0 1 0 0 9 0 1</Transform></Occurrence></ProductView>)";
    Structure plain, withView;
    // The block stands both before and after the definition, so the result cannot depend on which
    // of them is read first.
    const osg::NodePtr a = import(plain, write("doc.plmxml", "<PLMXML>" + definition + "</PLMXML>"), false);
    const osg::NodePtr b = import(withView,
                                  write("doc2.plmxml", "<PLMXML>" + extras + definition + extras + "</PLMXML>"), false);
    EXPECT_EQ(outline(a), "doc.plmxml\n  <none>\n    named\n      named\n");
    EXPECT_EQ(outline(b), "doc2.plmxml\n  <none>\n    named\n      named\n");
    EXPECT_EQ(entryOutline(withView), "0: doc2.plmxml [1]\n1: named []\n");
    // Both matrices come from the same instance by the same steps, so exact equality is required
    // here and no tolerance.
    EXPECT_TRUE(matrixOf(at(a, {0, 0})) == matrixOf(at(b, {0, 0})));
}

TEST_F(ProductView, WithoutViewTheUnplacedInstancesAreTheRoots) {
    // The expected outline starts with the file name, which is why all cases are written as
    // doc.xml.
    struct Case {
        const char* what;
        const char* document;
        const char* outline;
    };
    // In the first case p2 is reached both through i2 and through i3, so its leaf appears at two
    // levels, and the empty second graph still gives an unnamed node. In the second case p2 has no
    // name and its node takes that of the instance, "inner". In the third the definition is not a
    // direct child of the root element and is not searched for.
    const Case cases[] = {
        {"instance graph without roots: i2 is placed by p1, so i1 and i3 are the roots",
         R"(<PLMXML><ProductDef><InstanceGraph><Instance id="i1" partRef="p1"/><Instance id="i2" partRef="p2"/>
            <Instance id="i3" partRef="p2"/><Part id="p1" name="top" instanceRefs="i2"/><Part id="p2" name="leaf"/>
            </InstanceGraph><InstanceGraph/></ProductDef></PLMXML>)",
         "doc.xml\n  <none>\n    top\n      leaf\n    leaf\n  <none>\n"},
        {"instances and parts below the root, with bare references",
         R"(<PLMXML><Part id="p1" name="top" instanceRefs="i2"/><Instance id="i1" partRef="p1"/>
            <Instance id="i2" partRef="p2" name="inner"/><Part id="p2"/></PLMXML>)",
         "doc.xml\n  <none>\n    top\n      inner\n"},
        {"a product definition nested in another element gives the root alone",
         R"(<PLMXML><Wrapper><ProductDef><InstanceGraph><Instance id="i1" partRef="p1"/><Part id="p1"/>
            </InstanceGraph></ProductDef></Wrapper></PLMXML>)",
         "doc.xml\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new structure for each case, so entries of one document cannot carry over into the
        // next.
        Structure structure;
        EXPECT_EQ(outline(import(structure, write("doc.xml", c.document), false)), c.outline);
    }
}

TEST(DataSetLocation, SeparatorsAndEscapes) {
    struct Case {
        const char* written;
        std::string location;
    };
    const Case cases[] = {
        // separators
        {"geom\\wheel.jt", "geom/wheel.jt"},
        {"a/b\\c", "a/b/c"},
        // escapes, a '%' that is none, and an escaped '\' that stays one
        {"R%C3%A4der%20%231\\x.jt", "R\xC3\xA4"
                                    "der #1/x.jt"},
        {"100%.jt", "100%.jt"},
        {"%2", "%2"},
        {"%zz%4", "%zz%4"},
        {"a%5Cb", "a\\b"},
        // a NUL stays, for the location policy to refuse
        {"a%00b.jt", std::string("a\0b.jt", 6)},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(Kelo::Visualization::dataSetFileLocation(c.written), c.location);
    }
    for (const char* format : {"jt", "JT", "Jt", "wrl", "WRL", "vrml", "VRML"})
        EXPECT_TRUE(Kelo::Visualization::isRenderingFileFormat(format)) << format;
    for (const char* format : {"prt", "qaf", "tso", "", "jt ", "osb", "vrm"})
        EXPECT_FALSE(Kelo::Visualization::isRenderingFileFormat(format)) << format;
}

TEST_F(ProductView, RenderingFilesOfDataSetsAreTheGeometryOfLeaves) {
    // The wheel file lies in a folder with a space, a '#' and a non-ASCII name.
    const std::filesystem::path folder = directory / "R\xC3\xA4"
                                                     "der #1";
    std::filesystem::create_directories(folder);
    // The document names assembly.jt and wheel.prt as well, but no such files are created: the
    // import must not need them.
    std::filesystem::copy_file(dataPath("geometry/wheel.wrl"), folder / "wheel.wrl");
    std::filesystem::copy_file(dataPath("geometry/block.wrl"), directory / "block.wrl");
    Structure structure;
    // Loading is on here. The wheels reach their revision by instancedRef, the block by its
    // instance, part and revisionRef. For the wheel, the data set with the specification role is
    // passed over, and in the rendering one the prt file is skipped in favour of the VRML file.
    const osg::NodePtr root = import(structure, write("export.xml", R"(<PLMXML>
      <ProductRevision id="rAsm" name="assembly"><AssociatedDataSet dataSetRef="#dsAsm" role="IMAN_Rendering"/></ProductRevision>
      <ProductRevision id="rWheel" name="wheel">
        <AssociatedDataSet dataSetRef="#dsSpec" role="IMAN_specification"/>
        <AssociatedDataSet dataSetRef="#dsWheel" role="IMAN_Rendering"/></ProductRevision>
      <ProductRevision id="rBlock" name="block"><AssociatedDataSet dataSetRef="#dsBlock" role="IMAN_Rendering"/></ProductRevision>
      <DataSet id="dsAsm" memberRefs="#fAsm"/><ExternalFile id="fAsm" locationRef="assembly.jt" format="jt"/>
      <DataSet id="dsSpec" memberRefs="#fSpec"/><ExternalFile id="fSpec" locationRef="wheel.wrl" format="wrl"/>
      <DataSet id="dsWheel" memberRefs="#fPrt #fWheel"/>
      <ExternalFile id="fPrt" locationRef="wheel.prt" format="prt"/>
      <ExternalFile id="fWheel" locationRef="R%C3%A4der%20%231\wheel.wrl" format="VRML"/>
      <DataSet id="dsBlock" memberRefs="#fBlock"/><ExternalFile id="fBlock" locationRef="block.wrl" format="wrl"/>
      <ProductView rootRefs="oAsm">
        <Occurrence id="oAsm" instancedRef="#rAsm" occurrenceRefs="oW1 oW2 oBlock"/>
        <Occurrence id="oW1" instancedRef="#rWheel"/><Occurrence id="oW2" instancedRef="#rWheel"/>
        <Occurrence id="oBlock" instanceRefs="iBlock"/>
      </ProductView>
      <Instance id="iBlock" partRef="pBlock"/><Part id="pBlock" revisionRef="#rBlock"/>
    </PLMXML>)"));
    // The assembly's own rendering file is left out: its leaves show it already.
    const std::string wheel = (folder / "wheel.wrl").string();
    // The outline stops at a reference node, so the loaded content below it does not appear and
    // the text would be the same with loading off. The checks that follow cover the loading
    // itself.
    EXPECT_EQ(outline(root), "export.xml\n  <none>\n    assembly\n"
                             "      wheel\n        wheel-geom\n          <none> -> " +
                                 wheel +
                                 "\n"
                                 "      wheel\n        wheel-geom\n          <none> -> " +
                                 wheel +
                                 "\n"
                                 "      block\n        block-geom\n          <none> -> " +
                                 (directory / "block.wrl").string() + "\n");
    EXPECT_EQ(structure.cachedFiles(), 2u);  // the wheel read once and copied
    // Ids run depth first: document 0, assembly 1, first wheel 2, and its geometry 3. The entry's
    // element is the external file, as no representation exists for it.
    EXPECT_TRUE(dynamic_cast<CADExternalFile*>(structure.entry(3)->getElement()));
    EXPECT_EQ(structure.entry(3)->getLoadState(), Kelo::Visualization::GeometryLoaded);
    // The indices pass the graph, the assembly, the first wheel and its wheel-geom node to reach
    // the reference node.
    const osg::NodePtr reference = at(root, {0, 0, 0, 0, 0});
    ASSERT_TRUE(hasCore<osg::ExtReference>(reference));
    EXPECT_EQ(reference->getNChildren(), 1u);  // the file's content below the reference
    structure.setActive(3, false);             // the first wheel's file switched off by its entry id
    // The switch acts on the reference node that holds the file's content, not just on a node
    // above it.
    EXPECT_FALSE(reference->getActive());
}

TEST_F(ProductView, RenderingFilesForPartsOfAnInstanceGraphWithoutRoots) {
    Structure structure;
    // Two parts show the same revision. The first has no geometry of its own and takes the
    // revision's rendering file. The second has a representation, and that one is used in place of
    // the revision's file.
    const osg::NodePtr root = import(structure, write("graph.xml", R"(<PLMXML>
      <ProductRevision id="r" name="wheel"><AssociatedDataSet dataSetRef="ds" role="IMAN_Rendering"/></ProductRevision>
      <DataSet id="ds" memberRefs="f"/><ExternalFile id="f" locationRef="geom\wheel.jt" format="jt"/>
      <ProductDef><InstanceGraph><ProductInstance id="i" partRef="#v"/><ProductRevisionView id="v" revisionRef="#r"/>
      <ProductRevisionView id="own" revisionRef="#r"><Representation format="JT" location="own.jt"/></ProductRevisionView>
      <ProductInstance id="j" partRef="#own"/></InstanceGraph></ProductDef></PLMXML>)"),
                                     false);
    // Both locations are resolved against the document's directory, and the backslash in the first
    // becomes a slash. The files do not exist, which does no harm because loading is off. The
    // parts are shown under their ids, not under the revision's name.
    const std::string expected = "graph.xml\n  <none>\n    v\n      v-geom\n        <none> -> " +
                                 (directory / "geom/wheel.jt").string() +
                                 "\n    own\n      own-geom\n        <none> -> " + (directory / "own.jt").string() +
                                 "\n";
    EXPECT_EQ(outline(root), expected);
}

}  // namespace
}  // namespace BuilderTests

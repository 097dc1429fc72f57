/*
 * Loads small XML fragments as the content of a product definition and checks what the document
 * makes of them, both through its lookups by id and through the reference lists kept by the owning
 * elements. References given in attributes keep their '#' as written, while a child element
 * contributes its bare id. Many expectations rest on that difference, because it shows whether a
 * value came from the attribute or from the child. Ids that the reader makes up are checked by
 * prefix only, then used for a lookup to show that the element is registered under them.
 */
#include "CADTestSupport.h"

#include "xml/cad/CADInstance.h"
#include "xml/cad/CADInstanceGraph.h"
#include "xml/cad/CADOccurrence.h"
#include "xml/cad/CADPart.h"
#include "xml/cad/CADProductDef.h"
#include "xml/cad/CADProductView.h"
#include "xml/cad/CADUserData.h"

using namespace Kelo::XML::CAD;
using CADTest::loadProductDef;
using CADTest::startsWith;
using List = std::vector<std::string>;

TEST(InstanceGraph, RootReferencesFollowAttributeOrder) {
    struct Case {
        const char* attributes;
        List roots;
    };
    // The two attributes act in the order they are written: rootInstanceRef replaces the list with
    // its whole text, and rootRefs appends its words. So "a" followed by "b c" gives a, b, c,
    // while "b c" followed by "a" leaves only a.
    const Case cases[] = {
        {"rootInstanceRef=\"#i1 #i2\"", {"#i1 #i2"}},  // one reference, not split
        {"rootRefs=\"#i1 #i2\"", {"#i1", "#i2"}},          {"rootInstanceRef=\"a\" rootRefs=\"b c\"", {"a", "b", "c"}},
        {"rootRefs=\"b c\" rootInstanceRef=\"a\"", {"a"}}, {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto document = loadProductDef(std::string("<InstanceGraph id=\"g\" ") + c.attributes + "/>");
        // A failed ASSERT leaves the whole test function, so the rows after it are not run; the
        // trace above names the row that failed.
        ASSERT_EQ(document->getProductDef(0)->getNumInstanceGraphs(), 1u);
        EXPECT_EQ(document->getProductDef(0)->getInstanceGraph(0)->getRootRefs(), c.roots);
    }
}

TEST(InstanceGraph, ListsItsGraphsAndRegistersInstancesPartsAndTransforms) {
    auto document = loadProductDef("<InstanceGraph id=\"g1\" name=\"first\"><ProductInstance id=\"i1\"/>"
                                   "<ProductRevisionView id=\"p1\"/><Transform id=\"t1\"/></InstanceGraph>"
                                   "<Part id=\"p2\"/><InstanceGraph id=\"g2\"/>");
    CADProductDef* productDef = document->getProductDef(0);
    // The Part standing between the two graphs takes no index here, so g2 is graph 1.
    ASSERT_EQ(productDef->getNumInstanceGraphs(), 2u);
    EXPECT_EQ(productDef->getInstanceGraph(0)->getName(), "first");
    EXPECT_EQ(productDef->getInstanceGraph(1)->getId(), "g2");
    EXPECT_NE(document->findInstance("i1"), nullptr);
    // A ProductRevisionView is filed as a part just like a Part element, and parts are found
    // whether they stand inside a graph or beside it.
    EXPECT_NE(document->findPart("p1"), nullptr);
    EXPECT_NE(document->findPart("p2"), nullptr);
    EXPECT_NE(document->findTransform("t1"), nullptr);
}

TEST(Instance, ReadsItsReferencesAndTakesTheTransformChildLast) {
    auto document = loadProductDef(
        "<InstanceGraph id=\"g\"><Instance id=\"i1\" partRef=\"#p1\" transformRef=\"#t0\" materialRef=\"#m1\""
        " representationRefs=\"#r1 #r2\"><Transform id=\"t1\"/><Transform id=\"t2\"/></Instance>"
        "<Instance id=\"i2\" partRef=\"#p1\"/></InstanceGraph>");
    CADInstance* instance = document->findInstance("i1");
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getPartRef(), "#p1");
    // Each Transform child overwrites the reference, so it goes from "#t0" to "t1" to "t2". The
    // missing '#' shows that the value comes from a child.
    EXPECT_EQ(instance->getTransformRef(), "t2");
    EXPECT_EQ(instance->getMaterialRef(), "#m1");
    EXPECT_EQ(instance->getRepresentationRefs(), (List{"#r1", "#r2"}));
    EXPECT_TRUE(instance->hasTransformRef());
    EXPECT_TRUE(instance->hasMaterialRef());
    CADInstance* plain = document->findInstance("i2");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->hasTransformRef());
    EXPECT_FALSE(plain->hasMaterialRef());
}

// Ids are made from the parent's id at the moment a child is read. The user data comes while the
// instance still has no id, so its own id starts with a bare "_ud". By the time the Transform is
// read the instance has its "ginst" id, and the transform's id builds on that. Naming the instance
// earlier or later would change these ids.
TEST(Instance, WithoutIdNamesItselfBeforeItsTransformsButAfterItsUserData) {
    auto document = loadProductDef("<InstanceGraph id=\"g\"><Instance partRef=\"p\"><UserData/>"
                                   "<Transform/></Instance></InstanceGraph>");
    CADInstanceGraph* graph = document->getProductDef(0)->getInstanceGraph(0);
    ASSERT_EQ(graph->getChildren().size(), 1u);
    CADBase* instance = graph->getChildren()[0];
    EXPECT_TRUE(startsWith(instance->getId(), "ginst")) << instance->getId();
    // The made-up id must work as a key too: looking it up gives back the very same object that
    // the graph lists as its child.
    EXPECT_EQ(document->findInstance(instance->getId()), instance);
    ASSERT_NE(instance->getUserData(), nullptr);
    EXPECT_TRUE(startsWith(instance->getUserData()->getId(), "_ud")) << instance->getUserData()->getId();
    const std::string& transformRef = static_cast<CADInstance*>(instance)->getTransformRef();
    EXPECT_TRUE(startsWith(transformRef, instance->getId() + "_tr")) << transformRef;
}

TEST(Part, TypeTakesOnlyTheExactWords) {
    struct Case {
        const char* attribute;
        CADPart::PartType type;
    };
    // Only an exact match changes the type. A capital letter, a trailing blank or an empty value
    // leaves it at Assembly, the same as having no attribute at all.
    const Case cases[] = {
        {"", CADPart::Assembly},
        {"type=\"assembly\"", CADPart::Assembly},
        {"type=\"minimal\"", CADPart::Minimal},
        {"type=\"wire\"", CADPart::Wire},
        {"type=\"solid\"", CADPart::Solid},
        {"type=\"sheet\"", CADPart::Sheet},
        {"type=\"general\"", CADPart::General},
        {"type=\"Solid\"", CADPart::Assembly},
        {"type=\"solid \"", CADPart::Assembly},
        {"type=\"\"", CADPart::Assembly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        auto document = loadProductDef(std::string("<Part id=\"p\" ") + c.attribute + "/>");
        ASSERT_NE(document->findPart("p"), nullptr);
        EXPECT_EQ(document->findPart("p")->getType(), c.type);
    }
}

TEST(Part, ListsAttributeReferencesBeforeRepresentationChildren) {
    auto document = loadProductDef(
        "<Part id=\"p\" representationRefs=\"#r1 #r2\" instanceRefs=\"#i1\" partRefs=\"#p2 #p3\" materialRef=\"#m0\">"
        "<Representation id=\"r3\"/><Material id=\"m1\"/><Representation/></Part>");
    CADPart* part = document->findPart("p");
    ASSERT_NE(part, nullptr);
    const List representations = part->getRepresentationRefs();
    // This has to stop the test on a mismatch, because the lines below take the first three
    // entries and index the fourth.
    ASSERT_EQ(representations.size(), 4u);
    EXPECT_EQ(List(representations.begin(), representations.begin() + 3), (List{"#r1", "#r2", "r3"}));
    // The Representation without an id gets one built from the part's id "p". Its number is not
    // fixed here, so only the prefix is compared, and the lookup below uses the full id.
    EXPECT_TRUE(startsWith(representations[3], "p_rep")) << representations[3];
    EXPECT_NE(document->findRepresentation(representations[3]), nullptr);
    EXPECT_EQ(part->getInstanceRefs(), (List{"#i1"}));
    EXPECT_EQ(part->getPartRefs(), (List{"#p2", "#p3"}));
    // A Material child replaces the attribute's "#m0", whereas Representation children are
    // appended to the references already listed.
    EXPECT_EQ(part->getMaterialRef(), "m1");
}

// A Part does not keep the occurrences inside it to itself: o2 lands in the product definition's
// list between o1 and o3, at its place in the file. An occurrence nested in another occurrence is
// not listed there.
TEST(Part, OccurrencesInsideBelongToTheProductDefInFileOrder) {
    auto document = loadProductDef("<Occurrence id=\"o1\"/><Part id=\"p\"><Occurrence id=\"o2\"/></Part>"
                                   "<Occurrence id=\"o3\"/>");
    EXPECT_EQ(document->getProductDef(0)->getOccurrenceIds(), (List{"o1", "o2", "o3"}));
    EXPECT_NE(document->findOccurrence("o2"), nullptr);
}

TEST(Occurrence, ReadsReferencesAndChildren) {
    auto document = loadProductDef("<Occurrence id=\"o1\" instanceRefs=\"#i1 #i2\" occurrenceRefs=\"#o9\" "
                                   "transformRef=\"#t0\" materialRef=\"#m0\">"
                                   "<Occurrence id=\"o2\"/><Transform id=\"t1\"/><Material id=\"m1\"/></Occurrence>"
                                   "<Occurrence id=\"o3\" transformRef=\"#t3\"/>");
    CADOccurrence* occurrence = document->findOccurrence("o1");
    ASSERT_NE(occurrence, nullptr);
    EXPECT_EQ(occurrence->getInstanceRefs(), (List{"#i1", "#i2"}));
    // The nested occurrence is appended after the attribute's references, giving "#o9" and then
    // "o2". The Transform and Material children replace their attributes instead.
    EXPECT_EQ(occurrence->getOccurrenceRefs(), (List{"#o9", "o2"}));
    EXPECT_EQ(occurrence->getTransformRef(), "t1");
    EXPECT_EQ(occurrence->getMaterialRef(), "m1");
    EXPECT_NE(document->findOccurrence("o2"), nullptr);
    EXPECT_EQ(document->findOccurrence("o3")->getTransformRef(), "#t3");
    EXPECT_EQ(document->findOccurrence("o3")->getMaterialRef(), "");
    // Only the product definition's own occurrences are listed there.
    EXPECT_EQ(document->getProductDef(0)->getOccurrenceIds(), (List{"o1", "o3"}));
}

TEST(ProductView, OccurrenceChildrenBecomeRootsUnlessExactlyOneRootIsNamed) {
    struct Case {
        const char* attributes;
        List roots;
    };
    // What counts is the number of roots left once the attributes are read. "#o1 #o2" names two,
    // so both children are appended and four entries result, with no check for duplicates.
    // primaryOccurrenceView is taken as one unsplit reference that replaces the earlier roots, so
    // "#x #y" followed by "#p" leaves one and the children stay out.
    const Case cases[] = {
        {"", {"o1", "o2"}},
        {"rootRefs=\"#o1\"", {"#o1"}},
        {"rootRefs=\"#o1 #o2\"", {"#o1", "#o2", "o1", "o2"}},
        {"primaryOccurrenceView=\"#a #b\"", {"#a #b"}},
        {"rootRefs=\"#x #y\" primaryOccurrenceView=\"#p\"", {"#p"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto document = loadProductDef(std::string("<ProductView id=\"v\" ") + c.attributes +
                                       "><Occurrence id=\"o1\"/><Occurrence id=\"o2\"/></ProductView>");
        // None of these views has a state, so this relies on the fallback to the first view.
        CADProductView* view = document->getActiveProductView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->getRootRefs(), c.roots);
        EXPECT_NE(document->findOccurrence("o1"), nullptr);
        EXPECT_NE(document->findOccurrence("o2"), nullptr);
        // View occurrences are not the product definition's.
        EXPECT_TRUE(document->getProductDef(0)->getOccurrenceIds().empty());
    }
}

TEST(ProductView, ActiveViewIsTheFirstWithStateActiveElseTheFirstView) {
    struct Case {
        const char* views;
        const char* active;
    };
    // With v2 and v3 both active the earlier one wins. "Active" with a capital does not match, so
    // that row falls back to v1.
    const Case cases[] = {
        {"<ProductView id=\"v1\"/><ProductView id=\"v2\" state=\"active\"/><ProductView id=\"v3\" state=\"active\"/>",
         "v2"},
        {"<ProductView id=\"v1\"/><ProductView id=\"v2\" state=\"Active\"/>", "v1"},
        {"<ProductView id=\"v1\" state=\"inactive\"/>", "v1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.views);
        auto document = loadProductDef(c.views);
        ASSERT_NE(document->getActiveProductView(), nullptr);
        EXPECT_EQ(document->getActiveProductView()->getId(), c.active);
    }
    // Being chosen as the active view does not make a view active: the fallback returns it, yet
    // isActive() stays false.
    auto document = loadProductDef("<ProductView id=\"v\" state=\"Active\"/>");
    EXPECT_FALSE(document->getActiveProductView()->isActive());
}

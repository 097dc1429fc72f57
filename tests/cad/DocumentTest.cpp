/*
 * Loads small PLM XML texts and checks what the document then holds: its product definitions, the
 * ids its elements are registered under, their parents and children, and what is left after a
 * failed load. Most tests pass a text to a CADTest helper and then question the document through
 * its find methods and the child lists of its elements. These two views can differ, since a lookup
 * gives one element per id while the child lists keep duplicates as well. The tests that load
 * twice write temporary files and call load on one CADDocument, because they are about what the
 * second load does to the state left by the first.
 */
#include "CADTestSupport.h"

#include "xml/cad/CADInstance.h"
#include "xml/cad/CADInstanceGraph.h"
#include "xml/cad/CADMaterial.h"
#include "xml/cad/CADOccurrence.h"
#include "xml/cad/CADPart.h"
#include "xml/cad/CADProductDef.h"
#include "xml/cad/CADTransform.h"
#include "xml/cad/CADUserData.h"

using namespace Kelo::XML::CAD;
using CADTest::load;
using CADTest::loadProductDef;
using CADTest::startsWith;

// An index past the last product definition gives null, whereas the same mistake with an instance
// graph throws. The empty id finds nothing here only because no element was registered under it.
TEST(Document, EmptyProductDefLoadsWithEmptyRegistries) {
    auto document = load("<PLMXML><ProductDef/></PLMXML>");
    ASSERT_EQ(document->getNumProductDefs(), 1u);
    EXPECT_NE(document->getProductDef(0), nullptr);
    EXPECT_EQ(document->getProductDef(1), nullptr);
    EXPECT_EQ(document->getProductDef(0)->getNumInstanceGraphs(), 0u);
    EXPECT_EQ(document->findPart(""), nullptr);
    EXPECT_EQ(document->findOccurrence(""), nullptr);
    EXPECT_EQ(document->getActiveProductView(), nullptr);
}

TEST(Document, RootMustBePLMXMLWithAtMostAPrefix) {
    struct Case {
        std::string root;
        std::string named;  // the root element's name, as the parser reads it
    };
    // The name after a single prefix must be exactly PLMXML. The rows break this by case, by a
    // longer name, by an empty prefix, by two prefixes, and by a longer name behind a valid
    // prefix.
    const Case cases[] = {
        {"plmxml", "plmxml"},
        {"PLMXML2", "PLMXML2"},
        {":PLMXML", "ProductDef"},  // no element to the parser: the next one is the root
        {"a:b:PLMXML", "a:b:PLMXML"},
        {"plm:PLMXMLx", "plm:PLMXMLx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        const auto error = CADTest::loadError("<" + c.root + "><ProductDef/></" + c.root + ">");
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, CADLoadError::Kind::OtherRoot);
        EXPECT_EQ(error->rootName, c.named);
    }
    // A text without any element is told apart from one with the wrong root: there is no root name
    // to report, so the kind differs.
    EXPECT_EQ(CADTest::loadErrorKind("<?xml version=\"1.0\"?><!-- nothing else -->"),
              CADLoadError::Kind::NoRootElement);
}

// The second ProductDef is passed over with its content, so p2 is not registered either.
TEST(Document, OnlyTheFirstProductDefDirectlyBelowTheRootIsRead) {
    auto document = load("<PLMXML><ProductDef id=\"a\"><Part id=\"p1\"/></ProductDef>"
                         "<ProductDef id=\"b\"><Part id=\"p2\"/></ProductDef></PLMXML>");
    ASSERT_EQ(document->getNumProductDefs(), 1u);
    EXPECT_EQ(document->getProductDef(0)->getId(), "a");
    EXPECT_NE(document->findPart("p1"), nullptr);
    EXPECT_EQ(document->findPart("p2"), nullptr);

    // A ProductDef one level further down does not count, yet the load succeeds. Callers must
    // therefore check the number of product definitions and not take a successful load as proof
    // that there is one.
    auto nested = load("<PLMXML><Header><ProductDef id=\"a\"/></Header></PLMXML>");
    EXPECT_EQ(nested->getNumProductDefs(), 0u);
}

TEST(Document, DoctypeWithoutInternalSubsetIsPassedOver) {
    auto document = load("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE PLMXML>\n"
                         "<PLMXML><ProductDef id=\"pd1\"/></PLMXML>");
    EXPECT_EQ(document->getNumProductDefs(), 1u);
}

// A generated id is the parent's id at that moment followed by a tag for the kind of element:
// "pd1" gives "pd1_o...", a parent id that is still empty gives "_tr...". A transform's generated
// id thus does not tell which occurrence it belongs to; only the occurrence's transform reference
// does.
TEST(Document, GeneratedIdsStartWithTheParentIdAtCreationTime) {
    auto document = loadProductDef("<Occurrence><Transform>1 2 3</Transform></Occurrence>");
    const std::vector<std::string>& ids = document->getProductDef(0)->getOccurrenceIds();
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_TRUE(startsWith(ids[0], "pd1_o")) << ids[0];
    CADOccurrence* occurrence = document->findOccurrence(ids[0]);
    ASSERT_NE(occurrence, nullptr);
    // The transform was completed while the occurrence still had no id.
    const std::string transformRef = occurrence->getTransformRef();
    EXPECT_TRUE(startsWith(transformRef, "_tr")) << transformRef;
    EXPECT_NE(document->findTransform(transformRef), nullptr);
}

TEST(Document, GeneratedIdsOfSiblingsDiffer) {
    auto document = loadProductDef("<Occurrence/><Occurrence/><Occurrence/>");
    const std::vector<std::string>& ids = document->getProductDef(0)->getOccurrenceIds();
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    // The first and third are compared too, since two unequal neighbouring pairs would still allow
    // an id that alternates.
    EXPECT_NE(ids[0], ids[2]);
    for (const std::string& id : ids) EXPECT_NE(document->findOccurrence(id), nullptr);
}

TEST(Document, LaterElementWithTheSameIdWinsTheLookup) {
    auto document = loadProductDef("<Material id=\"m\" name=\"first\"/><Material id=\"m\" name=\"second\"/>");
    ASSERT_NE(document->findMaterial("m"), nullptr);
    EXPECT_EQ(document->findMaterial("m")->getName(), "second");
    // The first material loses only its place in the lookup. It remains a child of the product
    // definition, so walking the children meets both.
    EXPECT_EQ(document->getProductDef(0)->getChildren().size(), 2u);
}

TEST(Document, LookupsUseTheIdPartAndNeverResolveIntoOtherFiles) {
    auto document = loadProductDef("<Occurrence id=\"o1\"/><Part id=\"p1\"/>");
    CADOccurrence* occurrence = document->findOccurrence("o1");
    ASSERT_NE(occurrence, nullptr);
    EXPECT_EQ(document->findOccurrence("#o1"), occurrence);
    // The id o1 exists in this document, but a reference that names a file must not be answered
    // with the local element of the same id.
    EXPECT_EQ(document->findOccurrence("other.plmxml#o1"), nullptr);
    EXPECT_EQ(document->findOccurrence("O1"), nullptr);

    ASSERT_NE(document->findPart("#p1"), nullptr);
    EXPECT_EQ(document->findPartById("p1"), document->findPart("#p1"));
    // findPartById takes a bare id and does not strip the "#", unlike findPart, so references have
    // to be split before they are passed to it.
    EXPECT_EQ(document->findPartById("#p1"), nullptr);
}

// Parts get no generated id, unlike occurrences. The empty id is a valid key here, and "#" reaches
// the same part because its id part is empty.
TEST(Document, PartWithoutIdIsRegisteredUnderTheEmptyId) {
    auto document = loadProductDef("<Part name=\"anonymous\"/>");
    CADPart* part = document->findPart("");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->getId(), "");
    EXPECT_EQ(document->findPart("#"), part);
    EXPECT_EQ(document->findPartById(""), part);
}

TEST(Document, LastUserDataChildBecomesTheUserData) {
    auto document = loadProductDef("<Part id=\"p1\"><UserData id=\"u1\"/><Representation/>"
                                   "<UserData id=\"u2\"/></Part>");
    CADPart* part = document->findPart("p1");
    ASSERT_NE(part, nullptr);
    ASSERT_NE(part->getUserData(), nullptr);
    EXPECT_EQ(part->getUserData()->getId(), "u2");
    // Both user data objects are created before the representation.
    ASSERT_EQ(part->getChildren().size(), 3u);
    // Replacing the user data does not remove the earlier object: u1 is still the first child,
    // although getUserData answers with u2.
    EXPECT_EQ(part->getChildren()[0]->getId(), "u1");
    EXPECT_EQ(part->getChildren()[1]->getId(), "u2");
}

// Each element here is of a known kind but under the wrong parent, except for the unknown one.
// Skipping covers the whole subtree: m1 and p2 would be read directly below the product
// definition, but are lost with the element around them.
TEST(Document, ElementsOutsideTheirPlaceAreSkippedWithTheirContent) {
    auto document = loadProductDef("<InstanceGraph id=\"g\"><UserData id=\"u\"/></InstanceGraph>"
                                   "<Occurrence id=\"o1\"><Part id=\"p1\"><Material id=\"m1\"/></Part></Occurrence>"
                                   "<Instance id=\"i1\"><Transform id=\"t1\"/></Instance>"
                                   "<Unknown><Part id=\"p2\"/></Unknown>");
    CADProductDef* productDef = document->getProductDef(0);
    ASSERT_EQ(productDef->getNumInstanceGraphs(), 1u);
    EXPECT_EQ(productDef->getInstanceGraph(0)->getUserData(), nullptr);
    EXPECT_TRUE(productDef->getInstanceGraph(0)->getChildren().empty());
    for (const char* id : {"p1", "p2"}) EXPECT_EQ(document->findPart(id), nullptr) << id;
    EXPECT_EQ(document->findMaterial("m1"), nullptr);
    EXPECT_EQ(document->findInstance("i1"), nullptr);
    EXPECT_EQ(document->findTransform("t1"), nullptr);
}

TEST(Document, ParentsAndProductDefAreReachableFromEveryElement) {
    auto document = loadProductDef("<InstanceGraph id=\"g\"><Instance id=\"i1\"><Transform id=\"t1\"/>"
                                   "</Instance></InstanceGraph>");
    CADTransform* transform = document->findTransform("t1");
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->getParent(), document->findInstance("i1"));
    EXPECT_EQ(transform->getProductDef(), document->getProductDef(0));
    EXPECT_EQ(transform->getDocument(), document.get());
    // The climb through getParent ends at the product definition, which has no parent element. The
    // document is reached through getDocument instead.
    EXPECT_EQ(document->getProductDef(0)->getParent(), nullptr);
}

// Unlike getProductDef, which gives null past the end, this accessor throws, so the count has to
// be checked first.
TEST(Document, InstanceGraphIndexOutOfRangeThrows) {
    auto document = loadProductDef("<InstanceGraph id=\"g\"/>");
    CADProductDef* productDef = document->getProductDef(0);
    EXPECT_EQ(productDef->getInstanceGraph(0)->getId(), "g");
    EXPECT_THROW(productDef->getInstanceGraph(1), std::exception);
}

TEST(Document, SecondLoadAddsAProductDefAndItsElements) {
    CADTest::TempFile first("<PLMXML><ProductDef id=\"a\"><Material id=\"m\" name=\"a\"/></ProductDef></PLMXML>");
    CADTest::TempFile second("<PLMXML><ProductDef id=\"b\"><Material id=\"m\" name=\"b\"/>"
                             "<Part id=\"p\"/></ProductDef></PLMXML>");
    CADDocument document;
    document.load(first.path);
    document.load(second.path);
    ASSERT_EQ(document.getNumProductDefs(), 2u);
    EXPECT_EQ(document.getProductDef(1)->getId(), "b");
    // Ids are shared by all product definitions of a document, so the m of the second load takes
    // over the lookup from the first.
    EXPECT_EQ(document.findMaterial("m")->getName(), "b");
    EXPECT_NE(document.findPart("p"), nullptr);
}

TEST(Document, FailedLoadLeavesTheDocumentAsItWas) {
    CADTest::TempFile good("<PLMXML><ProductDef id=\"a\"><Part id=\"p\"/></ProductDef></PLMXML>");
    // Only the root's end tag is missing, so the fault lies behind a complete product definition.
    // Part q must not be left behind even though its element was whole.
    CADTest::TempFile bad("<PLMXML><ProductDef id=\"b\"><Part id=\"q\"/></ProductDef>");
    CADDocument document;
    document.load(good.path);
    CADPart* part = document.findPart("p");
    EXPECT_THROW(document.load(bad.path), std::exception);
    EXPECT_EQ(document.getNumProductDefs(), 1u);
    // The same pointer is expected, not just an equal part: elements handed out before a failed
    // load stay valid after it.
    EXPECT_EQ(document.findPart("p"), part);
    EXPECT_EQ(document.findPart("q"), nullptr);
}

TEST(Document, LookupsHoldForThousandsOfIdsAndAfterARolledBackLoad) {
    // Enough ids to make the registries grow many times; every third one is repeated, and they
    // are looked up in document order, where the element after the one found last is tried
    // first but must not answer for an id that a later element took over. The
    // second load registers the same ids again before it fails: its id-less occurrences would
    // each copy a very long product definition id.
    std::string body;
    std::string later;
    for (int i = 0; i < 3000; ++i) {
        const std::string id = "m" + std::to_string(i);
        body += "<Material id=\"" + id + "\" name=\"first\"/>";
        // Ids m0, m3, m6 and so on appear twice in a row, which makes 4000 elements for 3000 ids.
        if (i % 3 == 0) body += "<Material id=\"" + id + "\" name=\"again\"/>";
        later += "<Material id=\"" + id + "\" name=\"later\"/>";
    }
    CADTest::TempFile good("<PLMXML><ProductDef id=\"a\">" + body + "</ProductDef></PLMXML>");
    for (int i = 0; i < 2000; ++i) later += "<Occurrence/>";
    // All tags are closed, so this load does not fail over its markup. With an id of 65536
    // characters, 2000 occurrences would need 2000 * 65536 = 131072000 characters for their
    // copies. They stand after the materials, so the repeated ids come first in the text.
    CADTest::TempFile bad("<PLMXML><ProductDef id=\"" + std::string(64u << 10, 'b') + "\">" + later +
                          "</ProductDef></PLMXML>");
    CADDocument document;
    document.load(good.path);
    EXPECT_THROW(document.load(bad.path), std::exception);
    for (int i = 0; i < 3000; ++i) {
        const std::string id = "m" + std::to_string(i);
        CADMaterial* material = document.findMaterial("#" + id);
        ASSERT_NE(material, nullptr) << id;
        EXPECT_EQ(material->getId(), id);
        // Three names tell the outcomes apart: m0 must be "again" and m1 "first", while "later"
        // would mean that the failed load still holds the id.
        EXPECT_EQ(material->getName(), i % 3 == 0 ? "again" : "first") << id;
    }
    // The first id past the range and the bare prefix shared by all ids must both miss, so a
    // lookup has to match the whole id.
    EXPECT_EQ(document.findMaterial("m3000"), nullptr);
    EXPECT_EQ(document.findMaterial("m"), nullptr);
}

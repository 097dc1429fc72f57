// What a document reads directly below its root besides the product definition: product views,
// revisions with their data sets, data sets and their files, and, without a product definition,
// instances and parts.
#include "CADTestSupport.h"

#include "xml/cad/CADDataSet.h"
#include "xml/cad/CADInstance.h"
#include "xml/cad/CADOccurrence.h"
#include "xml/cad/CADPart.h"
#include "xml/cad/CADProductDef.h"
#include "xml/cad/CADProductView.h"
#include "xml/cad/CADRevision.h"
#include "xml/cad/CADRootElement.h"

using namespace Kelo::XML::CAD;

TEST(RootLevelElements, RevisionsDataSetsAndFilesAreRegistered) {
    const auto document = CADTest::load(R"(<PLMXML xmlns="http://www.plmxml.org/Schemas/PLMXMLSchema">
      <ProductRevision id="r1" name="rear wheel"><UserData><UserValue title="Owner" value="a"/></UserData>
        <AssociatedDataSet id="a1" dataSetRef="#ds1" role="IMAN_Rendering"/>
        <AssociatedDataSet id="a2" dataSetRef="#ds2" role="IMAN_specification"/></ProductRevision>
      <DesignRevision id="r2" name="hub"/>
      <Form id="f1" name="not read"/>
      <DataSet id="ds1" memberRefs="#f1 #f2"/>
      <ExternalFile id="f2" locationRef="a\b%23c.jt" format="jt"/>
    </PLMXML>)");
    // The element's id is "r1"; the lookup accepts it with or without the '#', as the search for
    // "r2" below shows.
    const CADRevision* wheel = document->findRevision("#r1");
    ASSERT_TRUE(wheel);
    EXPECT_EQ(wheel->getName(), "rear wheel");
    ASSERT_TRUE(wheel->getUserData());
    ASSERT_EQ(wheel->getAssociatedDataSets().size(), 2u);
    // The reference stays as written, '#' included, and the data sets keep the order of the file.
    EXPECT_EQ(wheel->getAssociatedDataSets()[0].dataSetRef, "#ds1");
    EXPECT_EQ(wheel->getAssociatedDataSets()[1].role, "IMAN_specification");
    // A DesignRevision is filed among the revisions just like a ProductRevision.
    ASSERT_TRUE(document->findRevision("r2"));
    EXPECT_EQ(document->findRevision("r2")->getName(), "hub");
    EXPECT_FALSE(document->findRevision("f1"));  // a form is not read
    ASSERT_TRUE(document->findDataSet("ds1"));
    // "#f1" stays in the list although the form it names is not read, so a member reference may
    // lead to nothing when it is looked up.
    EXPECT_EQ(document->findDataSet("ds1")->getMemberRefs(), (std::vector<std::string>{"#f1", "#f2"}));
    const CADExternalFile* file = document->findExternalFile("#f2");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getLocationRef(), "a\\b%23c.jt");  // kept as written
    EXPECT_EQ(file->getFormat(), "jt");
    // Revisions, data sets and files load without any product definition in the document.
    EXPECT_EQ(document->getNumProductDefs(), 0u);
}

TEST(RootLevelElements, RootViewIsReadButNeverTheActiveView) {
    const auto document = CADTest::load(R"(<PLMXML>
      <ProductDef id="pd"><InstanceGraph rootRefs="i1"><Instance id="i1" partRef="p1"/><Part id="p1"/></InstanceGraph></ProductDef>
      <ProductView id="pv" rootRefs="o1" primaryOccurrenceRef="o2" state="active">
        <Occurrence id="o1" instancedRef="#r1" instanceRefs="#i1" occurrenceRefs="o2"/>
        <Occurrence id="o2" parentRef="#o1"/></ProductView>
    </PLMXML>)");
    const CADRootElement* root = document->getRootElement();
    ASSERT_TRUE(root);
    ASSERT_EQ(root->getProductViews().size(), 1u);
    const CADProductView* view = root->getProductViews()[0];
    // primaryOccurrenceRef is kept apart and does not touch the named roots, unlike
    // primaryOccurrenceView, which replaces them.
    EXPECT_EQ(view->getNamedRootRefs(), std::vector<std::string>{"o1"});
    EXPECT_EQ(view->getPrimaryOccurrenceRef(), "o2");
    // The view says state="active", but only views inside a product definition are candidates, so
    // there is none here.
    EXPECT_FALSE(document->getActiveProductView());
    // Its occurrences are filed apart: they never hide a product definition's.
    EXPECT_FALSE(document->findOccurrence("o1"));
    // The document's lookup does not reach these occurrences, so they are taken by position among
    // the view's children, in file order.
    const auto* o2 = dynamic_cast<const CADOccurrence*>(view->getChildren()[1]);
    ASSERT_TRUE(o2);
    EXPECT_EQ(o2->getParentRef(), "#o1");
    EXPECT_EQ(dynamic_cast<const CADOccurrence*>(view->getChildren()[0])->getInstancedRef(), "#r1");
    // Instances below the root count only without a product definition.
    EXPECT_TRUE(root->getInstances().empty());
}

TEST(RootLevelElements, InstancesAndPartsBelowTheRootWithoutProductDefinition) {
    const auto document = CADTest::load(R"(<PLMXML>
      <Instance id="i1" partRef="p1"/><Part id="p1" revisionRef="#r1" instanceRefs="i2"/>
      <Instance id="i2" partRef="p2"/><ProductRevisionView id="p2"/>
    </PLMXML>)");
    const CADRootElement* root = document->getRootElement();
    ASSERT_TRUE(root);
    ASSERT_EQ(root->getInstances().size(), 2u);
    // The ProductRevisionView counts as a part here too, so p1 and p2 make two.
    ASSERT_EQ(root->getParts().size(), 2u);
    EXPECT_EQ(document->findInstance("i2"), root->getInstances()[1]);
    EXPECT_EQ(document->findPart("#p1")->getRevisionRef(), "#r1");
    // An instance read directly below the root belongs to no product definition, so callers must
    // expect null here.
    EXPECT_FALSE(root->getInstances()[0]->getProductDef());

    // With a product definition anywhere directly below the root, they are not read.
    const auto withDefinition = CADTest::load(
        R"(<PLMXML><Instance id="i1" partRef="p1"/><ProductDef id="pd"/><Part id="p1"/></PLMXML>)");
    // i1 stands before the ProductDef and p1 after it, and neither is read, so the order in the
    // file makes no difference.
    EXPECT_FALSE(withDefinition->findInstance("i1"));
    EXPECT_FALSE(withDefinition->findPart("p1"));
}

TEST(RootLevelElements, FailedLoadTakesBackWhatTheRootGave) {
    CADDocument document;
    // The text breaks off with ProductView and PLMXML still open, so the load fails only after the
    // revision, the data set and an occurrence have already gone by. That is what makes the taking
    // back visible.
    CADTest::TempFile broken(
        "<PLMXML><ProductRevision id=\"r1\"/><DataSet id=\"d\"/><ProductView><Occurrence id=\"o\"/>");
    // The document is created outside the load so that it can still be questioned after the
    // exception.
    EXPECT_THROW(document.load(broken.path), std::exception);
    EXPECT_FALSE(document.findRevision("r1"));
    EXPECT_FALSE(document.findDataSet("d"));
    // Even the root element is gone, so after a failed load this is null, not a half-filled
    // object.
    EXPECT_FALSE(document.getRootElement());
}

/*
 * Checks the occurrence lookups by instance path, in product definitions and product views,
 * against CADOccurrenceIndex::scan, which answers the same question from a list of ids. The first
 * three tests share one document text and one table of paths. Lists written out by hand stand
 * beside the comparisons in two of them, so that a mistake common to lookup and scan still shows.
 * The remaining tests cover many occurrences on one path and a second load that changes what an id
 * finds.
 */
#include "CADTestSupport.h"

#include "xml/cad/CADOccurrence.h"
#include "xml/cad/CADOccurrenceIndex.h"
#include "xml/cad/CADProductDef.h"
#include "xml/cad/CADProductView.h"

using namespace Kelo::XML::CAD;
using List = std::vector<std::string>;

namespace {

// Several occurrences per path, paths written with and without '#', list entries that resolve
// to another element than the one that wrote them, and entries that do not resolve.
const char* const occurrenceDocument =
    "<Occurrence id=\"o1\" instanceRefs=\"#i1\"/>"
    "<Occurrence id=\"o2\" instanceRefs=\"#i1 #i2\"/>"
    "<Part id=\"p\"><Occurrence id=\"o3\" instanceRefs=\"i1\"/></Part>"
    "<Occurrence id=\"o4\" instanceRefs=\"#i1 i2\"/>"
    "<Occurrence id=\"o5\"/>"
    "<Occurrence id=\"#o1\"/>"                              // listed as "#o1", which finds o1
    "<Occurrence id=\"f.plmxml#x\" instanceRefs=\"#i1\"/>"  // listed, but never resolves
    "<Occurrence id=\"o6\" name=\"hidden\" instanceRefs=\"#i1\"/>"
    "<Occurrence id=\"o6\" name=\"shown\" instanceRefs=\"#i9\"/>"  // both entries find this one
    "<ProductView id=\"v\" state=\"active\" rootRefs=\"#o1 other.plmxml#o2 #o3 #missing\">"
    "<Occurrence id=\"v1\" instanceRefs=\"#i1\"/><Occurrence id=\"v2\" instanceRefs=\"#i1 #i2\"/></ProductView>";

// Covers the empty path, one step written in three ways, mixed spelling, reversed order, a path
// one step longer than any in the document, the path of the shown o6, and i2, which occurs only as
// a second step.
const List paths[] = {
    {}, {"i1"}, {"#i1"}, {"x.plmxml#i1"}, {"i1", "i2"}, {"#i1", "i2"}, {"i2", "i1"}, {"i1", "i2", "i3"}, {"i9"}, {"i2"},
};

// Gives the id alone, or "id/name" for a named occurrence, which tells the two elements with id o6
// apart. The pointers must not be null.
List idsOf(const std::vector<CADOccurrence*>& occurrences) {
    List ids;
    for (const CADOccurrence* occurrence : occurrences)
        ids.push_back(occurrence->getId() + (occurrence->getName().empty() ? "" : "/" + occurrence->getName()));
    return ids;
}

}  // namespace

TEST(OccurrenceLookup, ProductDefAnswersAsAScanOfItsOccurrenceList) {
    auto document = CADTest::loadProductDef(occurrenceDocument);
    const CADProductDef* productDef = document->getProductDef(0);
    for (const List& path : paths) {
        SCOPED_TRACE(::testing::PrintToString(path));
        // The vectors hold pointers, so the order and the repeats must agree as well as the set of
        // occurrences found.
        EXPECT_EQ(productDef->findOccurrences(path),
                  CADOccurrenceIndex::scan(*document, productDef->getOccurrenceIds(), path));
    }
    // The entries o1 and o3 match, and the entry "#o1" finds o1 a second time. The hidden o6 also
    // has this path, but its id now finds the shown one.
    EXPECT_EQ(idsOf(productDef->findOccurrences({"i1"})), (List{"o1", "o3", "o1"}));
    EXPECT_EQ(idsOf(productDef->findOccurrences({"#i1", "i2"})), (List{"o2", "o4"}));
    // An empty path matches only an occurrence without instanceRefs. The element with id "#o1" has
    // none either, but its entry leads to o1, whose path is i1.
    EXPECT_EQ(idsOf(productDef->findOccurrences({})), (List{"o5"}));
    EXPECT_EQ(idsOf(productDef->findOccurrences({"i9"})), (List{"o6/shown", "o6/shown"}));
    // Paths match as a whole: i2 is the second step of o2 and o4, which is not enough.
    EXPECT_TRUE(productDef->findOccurrences({"i2"}).empty());
}

TEST(OccurrenceLookup, ProductViewAnswersAsAScanOfItsRoots) {
    auto document = CADTest::loadProductDef(occurrenceDocument);
    const CADProductView* view = document->getActiveProductView();
    ASSERT_NE(view, nullptr);
    for (const List& path : paths) {
        SCOPED_TRACE(::testing::PrintToString(path));
        EXPECT_EQ(view->findOccurrences(path), CADOccurrenceIndex::scan(*document, view->getRootRefs(), path));
    }
    // The view's own occurrences count as roots after the listed ones, hence v1 at the end.
    EXPECT_EQ(idsOf(view->findOccurrences({"i1"})), (List{"o1", "o3", "v1"}));
    // o2 has this path too, but its root reference names another file and so does not resolve,
    // which leaves v2.
    EXPECT_EQ(idsOf(view->findOccurrences({"i1", "i2"})), (List{"v2"}));
}

// The walk asks for the first match only, with a key it extends one instance at a time.
TEST(OccurrenceLookup, FirstMatchByAKeyBuiltStepByStepIsTheScansFirst) {
    auto document = CADTest::loadProductDef(occurrenceDocument);
    const CADProductDef* productDef = document->getProductDef(0);
    const CADProductView* view = document->getActiveProductView();
    ASSERT_NE(view, nullptr);
    const auto firstOf = [](const std::vector<CADOccurrence*>& found) { return found.empty() ? nullptr : found[0]; };
    for (const List& path : paths) {
        SCOPED_TRACE(::testing::PrintToString(path));
        // For the empty path the loop does not run, so emptyPathKey itself must be the key of that
        // path.
        CADOccurrenceIndex::PathKey key = CADOccurrenceIndex::emptyPathKey;
        for (const std::string& step : path) key = CADOccurrenceIndex::extendPathKey(key, step);
        EXPECT_EQ(key, CADOccurrenceIndex::pathKeyOf(path));
        // The key and the path are passed together and must describe the same steps. Where the
        // scan finds nothing, the answer must be null.
        EXPECT_EQ(productDef->findFirstOccurrence(key, path),
                  firstOf(CADOccurrenceIndex::scan(*document, productDef->getOccurrenceIds(), path)));
        EXPECT_EQ(view->findFirstOccurrence(key, path),
                  firstOf(CADOccurrenceIndex::scan(*document, view->getRootRefs(), path)));
    }
    // Keys of paths that differ only in where a step's "#" or file part stands agree.
    EXPECT_EQ(CADOccurrenceIndex::pathKeyOf({"#i1", "i2"}), CADOccurrenceIndex::pathKeyOf({"x.plmxml#i1", "#i2"}));
    // The order of the steps is part of the key.
    EXPECT_NE(CADOccurrenceIndex::pathKeyOf({"i1", "i2"}), CADOccurrenceIndex::pathKeyOf({"i2", "i1"}));
}

TEST(OccurrenceLookup, ManyOccurrencesOfOnePathComeInListOrder) {
    // Three paths, 40 occurrences each, interleaved: the index files the first of each path and
    // keeps the later ones behind it, in list order.
    std::string body;
    List expected[3];
    for (int k = 0; k < 120; ++k) {
        const std::string id = "o" + std::to_string(k);
        // The remainder of k picks the path: o0, o3, o6 up to o117 lie on i0 j, o1 up to o118 on
        // i1 j, and o2 up to o119 on i2 j.
        body += "<Occurrence id=\"" + id + "\" instanceRefs=\"#i" + std::to_string(k % 3) + " #j\"/>";
        expected[k % 3].push_back(id);
    }
    auto document = CADTest::loadProductDef(body);
    const CADProductDef* productDef = document->getProductDef(0);
    for (int p = 0; p < 3; ++p) {
        const List path{"i" + std::to_string(p), "j"};
        EXPECT_EQ(idsOf(productDef->findOccurrences(path)), expected[p]);
        EXPECT_EQ(productDef->findFirstOccurrence(CADOccurrenceIndex::pathKeyOf(path), path)->getId(), expected[p][0]);
    }
}

TEST(OccurrenceLookup, AnswersFollowTheRegistriesAfterASecondLoad) {
    CADTest::TempFile first("<PLMXML><ProductDef id=\"a\"><Occurrence id=\"o1\" instanceRefs=\"i1\"/>"
                            "</ProductDef></PLMXML>");
    CADTest::TempFile second("<PLMXML><ProductDef id=\"b\"><Occurrence id=\"o1\" instanceRefs=\"i2\"/>"
                             "</ProductDef></PLMXML>");
    CADDocument document;
    document.load(first.path);
    // Asking before the second load matters: an answer kept from this call would be out of date
    // afterwards, and the checks below would notice.
    ASSERT_EQ(document.getProductDef(0)->findOccurrences({"i1"}).size(), 1u);
    document.load(second.path);
    // The first definition's entry "o1" now finds the second file's occurrence.
    const CADProductDef* productDef = document.getProductDef(0);
    // The first file's o1 had the path i1, but its id no longer leads to it, so that path has no
    // match left in this definition.
    EXPECT_TRUE(productDef->findOccurrences({"i1"}).empty());
    ASSERT_EQ(productDef->findOccurrences({"i2"}).size(), 1u);
    EXPECT_EQ(productDef->findOccurrences({"i2"})[0], document.findOccurrence("o1"));
}

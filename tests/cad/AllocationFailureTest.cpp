// Allocation failures while a document loads (tests/FailingAllocator.h replaces this program's
// allocation functions): each one fails the load and leaves the earlier loads as they were.
#include "CADTestSupport.h"

#include "xml/cad/CADMaterial.h"
#include "xml/cad/CADOccurrence.h"
#include "xml/cad/CADPart.h"
#include "xml/cad/CADProductDef.h"
#include "xml/cad/CADProductView.h"

#include "tests/FailingAllocator.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define CAD_TEST_LEAKS_IGNORED() __lsan::ScopedDisabler leaksIgnored
#else
#define CAD_TEST_LEAKS_IGNORED() (void)0
#endif

using namespace Kelo::XML::CAD;

namespace {

// False under tools that put their own allocator in place of this program's (valgrind).
bool allocationsCanBeMadeToFail() {
    FailingAllocator::arm(1, 1, true);
    bool failed = false;
    try {
        ::operator delete(::operator new(16));  // a direct call, never elided
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    FailingAllocator::arm(0);
    return failed;
}

}  // namespace

TEST(AllocationFailure, EveryFailedAllocationDuringLoadIsALoadFailure) {
    // The parser keeps what it had built when memory ran out; only that is let go unreported.
    if (!allocationsCanBeMadeToFail()) GTEST_SKIP() << "the allocator of this program is replaced";
    CAD_TEST_LEAKS_IGNORED();
    CADTest::TempFile earlier("<PLMXML><ProductDef id=\"a\"><Material id=\"m1\" name=\"earlier\"/>"
                              "<ProductView id=\"v0\"/><Occurrence id=\"o1\" instanceRefs=\"#i1\"/>"
                              "</ProductDef></PLMXML>");
    const std::string later = CADTest::fixture("assembly.plmxml");

    bool loaded = false;
    long failures = 0;
    for (long failAt = 0; !loaded && failAt < 1000000; ++failAt) {
        SCOPED_TRACE(failAt);
        CADDocument document;
        document.load(earlier.path);
        CADMaterial* material = document.findMaterial("m1");
        CADProductView* view = document.getActiveProductView();

        FailingAllocator::arm(failAt + 1, 1, true);  // failAt allocations go through
        try {
            document.load(later);
            loaded = true;
        } catch (const CADLoadError& error) {
            EXPECT_EQ(error.kind, CADLoadError::Kind::OutOfMemory);
            ++failures;
        }
        FailingAllocator::arm(0);

        if (loaded) {
            EXPECT_EQ(document.getNumProductDefs(), 2u);
            EXPECT_EQ(document.getActiveProductView()->getId(), "v1");
            EXPECT_NE(document.findMaterial("m1"), material);
            EXPECT_EQ(document.getProductDef(1)->findOccurrences({"#i1"}).size(), 1u);
        } else {
            // The earlier load is untouched: lookups, the active view and the occurrence index.
            ASSERT_EQ(document.getNumProductDefs(), 1u);
            EXPECT_EQ(document.findMaterial("m1"), material);
            EXPECT_EQ(document.getActiveProductView(), view);
            EXPECT_EQ(document.findPart("p1"), nullptr);
            EXPECT_EQ(document.findOccurrence("o4"), nullptr);
            ASSERT_EQ(document.getProductDef(0)->findOccurrences({"i1"}).size(), 1u);
            EXPECT_EQ(document.getProductDef(0)->findOccurrences({"i1"})[0], document.findOccurrence("o1"));
        }
    }
    EXPECT_TRUE(loaded);
    EXPECT_GT(failures, 100);  // reading, parsing, building and indexing all allocate
}

// Two loads of many id-less parts leave more elements under one id than the registry has places
// for: undoing a third load must refile them in the room they had, and leave every registry as
// it was, whichever allocation fails.
TEST(AllocationFailure, UndoingALoadAfterRepeatedIdsAllocatesNothing) {
    if (!allocationsCanBeMadeToFail()) GTEST_SKIP() << "the allocator of this program is replaced";
    CAD_TEST_LEAKS_IGNORED();
    std::string parts = "<PLMXML><ProductDef id=\"p\">";
    for (int k = 0; k < 100; ++k) parts += "<Part name=\"part " + std::to_string(k) + "\"/>";
    CADTest::TempFile idLess(parts + "</ProductDef></PLMXML>");
    CADTest::TempFile later("<PLMXML><ProductDef id=\"b\"><Part/><ProductView id=\"v9\"/>"
                            "<Occurrence id=\"o9\"/></ProductDef></PLMXML>");

    bool loaded = false;
    for (long failAt = 0; !loaded && failAt < 100000; ++failAt) {
        SCOPED_TRACE(failAt);
        CADDocument document;
        document.load(idLess.path);
        document.load(idLess.path);
        CADPart* lastPart = document.findPart("");
        FailingAllocator::arm(failAt + 1, 1, true);  // failAt allocations go through
        try {
            document.load(later.path);
            loaded = true;
        } catch (const std::exception&) {
        }
        FailingAllocator::arm(0);
        if (!loaded) {
            ASSERT_EQ(document.getNumProductDefs(), 2u);
            EXPECT_EQ(document.findPart(""), lastPart);
            EXPECT_EQ(document.findOccurrence("o9"), nullptr);
            EXPECT_EQ(document.getActiveProductView(), nullptr);
            // and the document takes a further load as if the failed one had never been
            document.load(later.path);
            EXPECT_NE(document.findOccurrence("o9"), nullptr);
        }
    }
    EXPECT_TRUE(loaded);
}

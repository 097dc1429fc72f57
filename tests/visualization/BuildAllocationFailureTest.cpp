// Allocation failures while the builder walks a document and loads its entries. This program
// replaces the global operator new so that a chosen allocation fails the way an exhausted heap
// makes it fail; the error must pass to the caller with the structure still whole (every id
// answered by its record) and the scene's material pool out of its edit bracket, and the
// sanitizer build checks that nothing leaks or goes twice.
#include "tests/FailingAllocator.h"

#include "platform/host/HostRecords.h"
#include "platform/host/znMaterials.h"
#include "platform/host/znOpenSGUtils.h"
#include "platform/osg/MaterialPool.h"
#include "visualization/PLMXMLProductStructure.h"

#include <gtest/gtest.h>

#include <string>

namespace {
long made = 0;  ///< allocations of the last build and load
}  // namespace

namespace {

using Kelo::Visualization::PLMXMLProductStructure;

const std::string fixture = std::string(PLMXML_TEST_DATA) + "/walk_overrides.plmxml";

/// Builds and loads every entry with allocation `at` failing (0: none); answers whether it
/// went through, and the entry count it reached.
bool buildAndLoad(long at, unsigned int& entryCount) {
    // Each run starts from the same host: the lines the fixture logs, and the log's growth, the
    // same every time. The host's scene has a material pool, which every loaded entry's geometry
    // is added to.
    znHost::resetRecords();
    znHost::setLogEcho(false);
    if (!znMaterials::findMaterialPool(znOpenSGUtils::getRoot(), true, true, 0)) ADD_FAILURE() << "no material pool";
    PLMXMLProductStructure structure;
    structure.setImportReferencedFiles(false);
    if (!structure.load(fixture)) ADD_FAILURE() << "cannot load " << fixture;
    bool done = true;
    FailingAllocator::arm(at);
    try {
        const osg::NodePtr root = structure.build();
        for (unsigned int id = 0; id < structure.getEntryCount(); ++id) structure.loadEntry(id);
    } catch (const std::bad_alloc&) {
        done = false;
    }
    made = FailingAllocator::allocations;
    FailingAllocator::arm(0);
    const osg::NodePtr poolNode = znMaterials::findMaterialPool(znOpenSGUtils::getRoot(), false, true, 0);
    if (poolNode) {
        EXPECT_EQ(poolNode->getCore()->getEditDepth(), 0) << "the scene's material pool is left in an edit";
    }
    entryCount = structure.getEntryCount();
    for (unsigned int id = 0; id < entryCount; ++id) {
        EXPECT_TRUE(structure.isValidId(id));
        EXPECT_NO_THROW(structure.getChildCount(id)) << "entry " << id << " has no record";
    }
    return done;
}

TEST(BuildAllocationFailure, EachFailingAllocationPassesTheErrorOnAndLeavesEveryEntryWhole) {
    unsigned int fullCount = 0;
    ASSERT_TRUE(buildAndLoad(0, fullCount));  // what the process sets up at a first use is made here
    ASSERT_TRUE(buildAndLoad(0, fullCount));
    const long total = made;
    ASSERT_GT(fullCount, 5u);
    ASSERT_GT(total, 50);
    for (long at = 1; at <= total; ++at) {
        SCOPED_TRACE("allocation " + std::to_string(at) + " of " + std::to_string(total));
        unsigned int count = 0;
        EXPECT_FALSE(buildAndLoad(at, count));
        EXPECT_LE(count, fullCount);
    }
}

}  // namespace

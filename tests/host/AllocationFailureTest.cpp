// Allocation failures inside the geometry loader. This program replaces the global operator new
// so that a chosen allocation fails the way an exhausted heap makes it fail (the new handler is
// asked, and std::bad_alloc thrown when there is none); every library of the process, the VRML
// parser included, allocates through it.
#include "tests/FailingAllocator.h"
#include "tests/host/LeakCheck.h"

#include "platform/host/HostRecords.h"
#include "platform/host/znFastGeometryLoader.h"
#include "platform/host/znLog.h"
#include "platform/osg/Geometry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

const std::string data = PLMXML_TEST_DATA;

osg::NodePtr load(const std::string& path) {
    znFastGeometryLoader loader;
    loader.setAddFileInfo(false);
    return loader.load(path);
}

unsigned triangles(const osg::NodePtr& node) {
    unsigned count = 0;
    if (auto geometry = osg::GeometryPtr::dcast(node->getCore())) count += geometry->getTriangleCount();
    for (osg::UInt32 i = 0; i < node->getNChildren(); ++i) count += triangles(node->getChild(i));
    return count;
}

TEST(AllocationFailure, EachFailingAllocationRefusesThatFileOnlyAndTheNextLoadSucceeds) {
    for (const char* name : {"protos_and_shared.wrl", "boxes10.wrl"}) {
        const std::string path = data + "/" + name;
        znHost::resetRecords();
        const osg::NodePtr good = load(path);  // the parser's first use sets it up
        ASSERT_TRUE(good);
        const unsigned expected = triangles(good);
        FailingAllocator::arm(0);
        ASSERT_TRUE(load(path));
        const long total = FailingAllocator::allocations;
        ASSERT_GT(total, 100);

        long refused = 0;
        for (long at = 1; at <= total; ++at) {
            SCOPED_TRACE(std::string(name) + ", allocation " + std::to_string(at) + " of " + std::to_string(total));
            FailingAllocator::arm(at);
            osg::NodePtr root;
            ASSERT_NO_THROW(root = load(path));
            FailingAllocator::arm(0);
            if (!root) {
                ++refused;
                EXPECT_NE(znLog::lines().back().find("out of memory"), std::string::npos) << znLog::lines().back();
            }
            osg::NodePtr again = load(path);
            ASSERT_TRUE(again);
            EXPECT_EQ(triangles(again), expected);
        }
        EXPECT_GT(refused, total / 2);
    }
}

TEST(AllocationFailureDeathTest, AFailurePastTheReserveRefusesTheFileAndTheProcessExitsCleanly) {
    // The failing allocation fails again after the reserve was given back: it is thrown through
    // the parser, whose state is then not to be trusted, so it reads no further file; the
    // process still ends normally.
    EXPECT_EXIT(
        {
            ignoreLeaks();  // what the parser held when it was abandoned stays allocated
            const std::string path = data + "/protos_and_shared.wrl";
            if (!load(path)) std::exit(1);
            // Allocations of the loader's own code fail cleanly either way; the first one of
            // the parser's that fails twice puts the parser out of service.
            for (long at = 1; at < 100000; ++at) {
                FailingAllocator::arm(at, 2);
                const bool refused = !load(path);
                FailingAllocator::arm(0);
                if (!refused) std::exit(2);
                if (znLog::lines().back().find("out of memory") == std::string::npos) std::exit(3);
                if (!load(path)) std::exit(znLog::lines().back().find("no more files") != std::string::npos ? 0 : 4);
            }
            std::exit(5);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

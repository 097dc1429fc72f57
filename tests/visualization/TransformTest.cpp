// Translation, rotation and scale of entries whose nodes carry a component transform.
#include "platform/host/Transform3D.h"
#include "tests/visualization/HandBuiltStructure.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Kelo::Visualization;
using Kelo::Visualization::Testing::HandBuiltStructure;
using Kelo::Visualization::Testing::makeNode;

namespace {

// The literal rounds to the nearest float, about 3.1415927, so the tests compare angles built from
// it with a tolerance instead of bit for bit.
const float pi = 3.14159265358979f;

/// A component transform of a type of its own, as the host's transform conversion may make.
class HostComponentTransform : public osg::ComponentTransform {
public:
    static osg::FCPtr<HostComponentTransform> create() {
        return osg::FCPtr<HostComponentTransform>(new HostComponentTransform);
    }
    // The type is built on the first call and names ComponentTransform's type as its parent. Entry
    // 4 is therefore found only by code that follows the parent link, not by code that compares
    // types for equality.
    static const osg::FieldContainerType& getClassType() {
        static const osg::FieldContainerType type("HostComponentTransform", &osg::ComponentTransform::getClassType());
        return type;
    }
    // Without this override the core would report its base type through a ComponentTransformPtr,
    // and entry 4 would only repeat what entry 3 tests.
    const osg::FieldContainerType& getType() const override { return getClassType(); }
};

/// Entry 0 without node, 1 with a node without core, 2 with a plain Transform core,
/// 3 with a ComponentTransform core, 4 with a core derived from it, 5 with the core the host's
/// transform conversion makes.
class EntryTransforms : public ::testing::Test {
protected:
    // Ids follow the order of these calls, and the tests use them as plain numbers (3, 4 and 5 for
    // the component cores). An entry put in between would shift them.
    void SetUp() override {
        structure.addEntry(HandBuiltStructure::noParent);
        structure.addEntry(0, makeNode("no core"));
        structure.addEntry(0, makeNode("plain", plain));
        structure.addEntry(0, makeNode("component", component));
        structure.addEntry(0, makeNode("derived", derived));
        structure.addEntry(0, makeNode("host", host));
        // Cleared last, so that TearDown sees only faults recorded by the test body.
        osg::clearEditFaults();
    }
    // Runs after each test: a setter that opens an edit and does not close it leaves a depth other
    // than 0 on its core. The plain core is checked in the one test that aims setters at it.
    void TearDown() override {
        EXPECT_TRUE(osg::editFaults().empty());
        EXPECT_EQ(component->getEditDepth(), 0);
        EXPECT_EQ(derived->getEditDepth(), 0);
        EXPECT_EQ(host->getEditDepth(), 0);
    }

    // Same order as entries 3, 4 and 5.
    std::vector<osg::ComponentTransformPtr> componentCores() const { return {component, derived, host}; }

    HandBuiltStructure structure;
    // The fixture keeps the cores itself, so a test can read what a setter wrote straight from the
    // core, or write values that the structure's setters would not produce.
    osg::TransformPtr plain = osg::Transform::create();
    osg::ComponentTransformPtr component = osg::ComponentTransform::create();
    osg::FCPtr<HostComponentTransform> derived = HostComponentTransform::create();
    osg::Transform3DPtr host = osg::Transform3D::create();
};

void expectValues(const std::vector<float>& actual, const std::vector<float>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "component " << i;
}

}  // namespace

TEST_F(EntryTransforms, WithoutComponentTransformGettersAnswerNothingAndSettersDoNothing) {
    // Kept to show that the setters left the matrix of entry 2 alone, since its getters answer
    // nothing that could show it.
    const osg::Matrix before = plain->getMatrix();
    for (unsigned int id : {0u, 1u, 2u}) {
        SCOPED_TRACE(id);
        structure.setTranslation(id, 1, 2, 3);
        structure.setRotation(id, 0, 0, 1, 1);
        structure.setScale(id, 2, 2, 2);
        EXPECT_TRUE(structure.getTranslation(id).empty());
        EXPECT_TRUE(structure.getRotation(id).empty());
        EXPECT_TRUE(structure.getScale(id).empty());
    }
    EXPECT_TRUE(plain->getMatrix() == before);
    EXPECT_EQ(plain->getEditDepth(), 0);
}

// An unrotated core has no axis of its own; the getter answers the z axis with angle 0.
TEST_F(EntryTransforms, ComponentsOfNewCore) {
    for (unsigned int id : {3u, 4u, 5u}) {
        SCOPED_TRACE(id);
        expectValues(structure.getTranslation(id), {0, 0, 0});
        expectValues(structure.getRotation(id), {0, 0, 1, 0});
        expectValues(structure.getScale(id), {1, 1, 1});
    }
}

TEST_F(EntryTransforms, SettersWriteTheCoreAndLeaveCenterAndScaleOrientation) {
    for (const osg::ComponentTransformPtr& core : componentCores()) {
        // Values other than the defaults, so that a setter which resets either field is noticed.
        osg::beginEditCP(core);
        core->setCenter(osg::Vec3f(5, 6, 7));
        core->setScaleOrientation(osg::Quaternion(0, 1, 0, 0));
        osg::endEditCP(core);
    }
    for (unsigned int id : {3u, 4u, 5u}) {
        SCOPED_TRACE(id);
        structure.setTranslation(id, 1.5f, -2, 3e4f);
        structure.setScale(id, 0.5f, 2, -1);
        // All three setters run before the first getter, so one that disturbs another's component
        // is caught too.
        structure.setRotation(id, 0, 1, 0, pi / 3);
        expectValues(structure.getTranslation(id), {1.5f, -2, 3e4f});
        expectValues(structure.getScale(id), {0.5f, 2, -1});
        expectValues(structure.getRotation(id), {0, 1, 0, pi / 3});
    }
    for (const osg::ComponentTransformPtr& core : componentCores()) {
        // Exact comparison works because 1.5, -2 and 30000 are floats without rounding and are
        // stored unchanged.
        EXPECT_TRUE(core->getTranslation() == osg::Vec3f(1.5f, -2, 3e4f));
        EXPECT_TRUE(core->getCenter() == osg::Vec3f(5, 6, 7));
        EXPECT_TRUE(core->getScaleOrientation() == osg::Quaternion(0, 1, 0, 0));
    }
}

TEST_F(EntryTransforms, AxisOfAnyLengthIsNormalised) {
    // The quaternion holds sin and cos of the half angle: z and w are both about 0.7071. With the
    // axis left at length 2, z would come out as about 1.414.
    structure.setRotation(3, 0, 0, 2, pi / 2);
    const osg::Quaternion& q = component->getRotation();
    EXPECT_FLOAT_EQ(q.x(), 0.f);
    EXPECT_FLOAT_EQ(q.y(), 0.f);
    EXPECT_FLOAT_EQ(q.z(), std::sin(pi / 4));
    EXPECT_FLOAT_EQ(q.w(), std::cos(pi / 4));
    expectValues(structure.getRotation(3), {0, 0, 1, pi / 2});
}

TEST_F(EntryTransforms, RotationRoundTrips) {
    struct Case {
        float axis[3];
        float angle;
        std::vector<float> expected;
    };
    // One over the length of (1, 2, 3), as 1 + 4 + 9 = 14; about 0.267.
    const float n = 1 / std::sqrt(14.f);
    // For angle 4 the half angle is 2 and w = cos 2, about -0.416; twice its arc cosine is 4
    // again. For -1 about z, z is about -0.479 and w about 0.878, which reads back as angle 1
    // about -z.
    const Case cases[] = {
        {{1, 0, 0}, 1.f, {1, 0, 0, 1.f}},
        {{1, 2, 3}, 0.25f, {n, 2 * n, 3 * n, 0.25f}},
        {{0, -5, 0}, pi, {0, -1, 0, pi}},
        // past a half turn the angle comes back as it went in, up to a full turn
        {{0, 1, 0}, 4.f, {0, 1, 0, 4.f}},
        // a negative angle comes back as the same rotation about the reversed axis
        {{0, 0, 1}, -1.f, {0, 0, -1, 1.f}},
        // a tiny but real axis still counts
        {{2e-6f, 0, 0}, 1.f, {1, 0, 0, 1.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.axis[0] << " " << c.axis[1] << " " << c.axis[2] << " " << c.angle);
        structure.setRotation(3, c.axis[0], c.axis[1], c.axis[2], c.angle);
        const std::vector<float> rotation = structure.getRotation(3);
        ASSERT_EQ(rotation.size(), 4u);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(rotation[i], c.expected[i], 1e-6f);
        // Twice the tolerance of the axis: the angle is double the half angle held in the
        // quaternion, and so is its error.
        EXPECT_NEAR(rotation[3], c.expected[3], 2e-6f);
    }
}

TEST_F(EntryTransforms, NoAxisGivesNoRotation) {
    // An axis of length 1e-6 still counts as none, while RotationRoundTrips takes 2e-6 as real, so
    // the limit lies between the two.
    for (float axisX : {0.f, 1e-6f, 5e-7f}) {
        for (float angle : {0.f, 1.f, -3.f}) {
            SCOPED_TRACE(::testing::Message() << axisX << " " << angle);
            structure.setRotation(3, 1, 0, 0, 1);  // something to overwrite
            structure.setRotation(3, axisX, 0, 0, angle);
            // The identity must really be written: leaving the core as it was would keep the
            // rotation set just before.
            EXPECT_TRUE(component->getRotation() == osg::Quaternion(0, 0, 0, 1));
            EXPECT_EQ(structure.getRotation(3), (std::vector<float>{0, 0, 1, 0}));
        }
    }
}

TEST_F(EntryTransforms, ScalarPartJustAboveOneGivesAngleZero) {
    osg::beginEditCP(component);
    // Written to the core directly to get a scalar part of about 1.00000012. The arc cosine of
    // that is NaN, so the getter has to limit it to 1 first; the axis still comes from the vector
    // part.
    component->setRotation(osg::Quaternion(1e-3f, 0, 0, std::nextafter(1.f, 2.f)));
    osg::endEditCP(component);
    const std::vector<float> rotation = structure.getRotation(3);
    ASSERT_EQ(rotation.size(), 4u);
    EXPECT_FLOAT_EQ(rotation[0], 1.f);
    EXPECT_EQ(rotation[3], 0.f);

    osg::beginEditCP(component);
    // The same at the other end: limited to -1, the arc cosine is pi and the angle a full turn.
    component->setRotation(osg::Quaternion(1e-3f, 0, 0, std::nextafter(-1.f, -2.f)));
    osg::endEditCP(component);
    EXPECT_FLOAT_EQ(structure.getRotation(3)[3], 2 * pi);
}

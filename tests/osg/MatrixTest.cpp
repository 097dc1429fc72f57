#include "platform/osg/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

TEST(Matrix, StoresColumnByColumnWithTheTranslationAt12To14) {
    osg::Matrix m;
    EXPECT_EQ(m, osg::Matrix());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.getValues()[i], (i % 5 == 0) ? 1.f : 0.f);
    m.set(0, 3, 7.f);  // row 0 of column 3: the x translation
    m.set(1, 3, 8.f);
    m.set(2, 3, 9.f);
    m.set(2, 0, 5.f);  // row 2 of column 0
    EXPECT_EQ(m.getValues()[12], 7.f);
    EXPECT_EQ(m.getValues()[13], 8.f);
    EXPECT_EQ(m.getValues()[14], 9.f);
    EXPECT_EQ(m.getValues()[2], 5.f);
    EXPECT_EQ(m.get(2, 0), 5.f);
}

TEST(Matrix, MultAppliesTheOtherMatrixFirst) {
    osg::Matrix translate, scale;
    translate.set(0, 3, 10.f);
    scale.set(0, 0, 2.f);
    osg::Matrix ts = translate;
    ts.mult(scale);  // T * S: scale first, then translate
    EXPECT_EQ(ts.get(0, 0), 2.f);
    EXPECT_EQ(ts.get(0, 3), 10.f);
    osg::Matrix st = scale;
    st.mult(translate);  // S * T: the translation is scaled too
    EXPECT_EQ(st.get(0, 3), 20.f);
}

TEST(Matrix, ComponentsComposeAndDecomposeBackToTheSameMatrix) {
    const osg::Quaternion turn(0, std::sin(0.35f), 0, std::cos(0.35f));
    const osg::Quaternion tilt(std::sin(0.2f), 0, std::sin(0.1f), std::cos(0.2f));
    osg::Matrix m;
    m.setTransform(osg::Vec3f(1, -2, 3), turn, osg::Vec3f(2, 3, 0.5f), tilt);
    osg::Vec3f t, s;
    osg::Quaternion r, so;
    ASSERT_TRUE(m.getTransform(t, r, s, so));
    EXPECT_NEAR(t.x(), 1.f, 1e-5f);
    EXPECT_NEAR(t.z(), 3.f, 1e-5f);
    osg::Matrix back;
    back.setTransform(t, r, s, so);
    EXPECT_TRUE(back.equals(m, 1e-5f));

    osg::Matrix projective;
    projective.set(3, 0, 0.5f);
    EXPECT_FALSE(projective.getTransform(t, r, s, so));
    osg::Matrix flat;
    flat.set(1, 1, 0.f);
    EXPECT_FALSE(flat.getTransform(t, r, s, so));
}

// Rotations about skew axes with positive scales: the columns of such a matrix stand at right
// angles only to within float precision, and the rotation and scale come back as they went in,
// with no scale orientation.
TEST(Matrix, RotationWithPositiveScaleDecomposesIntoItsOwnComponents) {
    struct Case {
        const char* what;
        osg::Vec3f axis;
        float angle;
        osg::Vec3f scale;
    };
    const Case cases[] = {
        {"skew axis, unit scale", {1, 2, 3}, 0.9f, {1, 1, 1}},
        {"skew axis, even scale", {-0.3f, 1, 0.2f}, 2.5f, {25.4f, 25.4f, 25.4f}},
        {"skew axis, uneven scale", {0.5f, -0.5f, 1}, -1.2f, {0.001f, 2, 300}},
        {"nearly a half turn", {0.2f, 0.9f, -0.4f}, 3.14f, {1, 2, 3}},
        {"tiny angle", {1, 1, 0}, 1e-4f, {1, 1, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const float length = std::sqrt(k.axis[0] * k.axis[0] + k.axis[1] * k.axis[1] + k.axis[2] * k.axis[2]);
        const float s = std::sin(k.angle / 2) / length;
        const osg::Quaternion turn(k.axis[0] * s, k.axis[1] * s, k.axis[2] * s, std::cos(k.angle / 2));
        osg::Matrix m;
        m.setTransform(osg::Vec3f(4, 5, 6), turn, k.scale, osg::Quaternion());
        osg::Vec3f t, scale;
        osg::Quaternion r, so;
        ASSERT_TRUE(m.getTransform(t, r, scale, so));
        EXPECT_EQ(t, osg::Vec3f(4, 5, 6));
        EXPECT_EQ(so, osg::Quaternion());
        const float sign = r.w() * turn.w() + r.x() * turn.x() + r.y() * turn.y() + r.z() * turn.z() < 0 ? -1.f : 1.f;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(sign * r.getValues()[i], turn.getValues()[i], 1e-6f) << "rotation " << i;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(scale[i], k.scale[i], 1e-6f * k.scale[i]) << "scale " << i;
        osg::Matrix back;
        back.setTransform(t, r, scale, so);
        float largest = 1.f;
        for (int i = 0; i < 16; ++i) largest = std::max(largest, std::fabs(m.getValues()[i]));
        EXPECT_TRUE(back.equals(m, 1e-6f * largest));
    }
}

// A mirror and a slight shear are not a rotation with positive scale; they still decompose
// into components that give the matrix back.
TEST(Matrix, MirroredOrShearedSkewMatricesTakeTheGeneralDecomposition) {
    const osg::Quaternion turn(0.1f, 0.3f, -0.2f, 0.927362f);
    osg::Matrix mirrored;
    mirrored.setTransform(osg::Vec3f(1, 2, 3), turn, osg::Vec3f(-2, 1, 1), osg::Quaternion());
    osg::Matrix sheared;
    sheared.setTransform(osg::Vec3f(), turn, osg::Vec3f(1, 1.5f, 2), osg::Quaternion(0.0005f, 0, 0, 1));
    for (const osg::Matrix& m : {mirrored, sheared}) {
        osg::Vec3f t, s;
        osg::Quaternion r, so;
        ASSERT_TRUE(m.getTransform(t, r, s, so));
        osg::Matrix back;
        back.setTransform(t, r, s, so);
        EXPECT_TRUE(back.equals(m, 1e-5f));
    }
}

TEST(Matrix, ComponentTransformFollowsEveryComponent) {
    osg::ComponentTransformPtr core = osg::ComponentTransform::create();
    osg::beginEditCP(core);
    core->setTranslation(osg::Vec3f(5, 0, 0));
    core->setCenter(osg::Vec3f(1, 0, 0));
    core->setRotation(osg::Quaternion(0, 0, 1, 0));  // half turn about z
    osg::endEditCP(core);
    // The centre (1,0,0) stays where it is under the rotation, then moves by the translation.
    const osg::Matrix& m = core->getMatrix();
    EXPECT_NEAR(m.get(0, 3), 5.f + 2.f, 1e-5f);
    EXPECT_NEAR(m.get(0, 0), -1.f, 1e-5f);
    EXPECT_TRUE(core->getType().isDerivedFrom(osg::Transform::getClassType()));
    EXPECT_FALSE(osg::Transform::getClassType().isDerivedFrom(osg::ComponentTransform::getClassType()));

    // All components at once give the matrix that setting them one by one gives.
    osg::ComponentTransformPtr atOnce = osg::ComponentTransform::create();
    osg::beginEditCP(atOnce);
    atOnce->setCenter(osg::Vec3f(1, 0, 0));
    atOnce->setComponents(osg::Vec3f(5, 0, 0), osg::Quaternion(0, 0, 1, 0), osg::Vec3f(1, 2, 3),
                          osg::Quaternion(0.6f, 0, 0, 0.8f));
    osg::endEditCP(atOnce);
    osg::beginEditCP(core);
    core->setScale(osg::Vec3f(1, 2, 3));
    core->setScaleOrientation(osg::Quaternion(0.6f, 0, 0, 0.8f));
    osg::endEditCP(core);
    EXPECT_EQ(atOnce->getMatrix(), core->getMatrix());
    EXPECT_EQ(atOnce->getScaleOrientation(), core->getScaleOrientation());
}

}  // namespace

#include "platform/osg/Transform.h"

#include <gtest/gtest.h>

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
}

}  // namespace

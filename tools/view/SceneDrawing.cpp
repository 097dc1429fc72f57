#include "tools/view/SceneDrawing.h"

#include "platform/osg/Material.h"
#include "tools/view/ContainerCast.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace PlmxmlHost {

const float backgroundColour[3] = {0.94f, 0.95f, 0.97f};

namespace {

float transparencyOf(const osg::Material* material) {
    const auto* simple = as<osg::SimpleMaterial>(material);
    if (!simple || !std::isfinite(simple->getTransparency())) return 0.f;
    return std::clamp(simple->getTransparency(), 0.f, 1.f);
}

void applyMaterial(const osg::Material* material) {
    const auto* simple = as<osg::SimpleMaterial>(material);
    if (!simple) {
        // A geometry with no material at all: a plain grey.
        const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.f}, diffuse[4] = {0.8f, 0.8f, 0.8f, 1.f},
                    black[4] = {0.f, 0.f, 0.f, 1.f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.f);
        return;
    }
    const float alpha = 1.f - transparencyOf(material);
    auto colour = [alpha](const osg::Color3f& c, float out[4]) {
        for (int i = 0; i < 3; ++i) out[i] = std::isfinite(c[i]) ? c[i] : 0.f;
        out[3] = alpha;
    };
    float value[4];
    colour(simple->getAmbient(), value);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, value);
    colour(simple->getDiffuse(), value);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, value);
    colour(simple->getSpecular(), value);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, value);
    colour(simple->getEmission(), value);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, value);
    // OpenGL takes exponents from 0 to 128. Geometry files and PLM XML materials mostly give
    // shininess as a fraction of that range (0.6, from VRML's convention), a few as the exponent
    // itself (96): a value up to 1 is read as a fraction, so that a shiny part gets a highlight
    // rather than a surface washed out by an exponent near 0.
    float shininess = simple->getShininess();
    if (!std::isfinite(shininess)) shininess = 0.f;
    if (shininess <= 1.f) shininess *= 128.f;
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(shininess, 0.f, 128.f));
}

/// Sets the colour line segments are drawn in, unlit: the material's diffuse colour with its transparency.
void applyLineColour(const osg::Material* material) {
    const auto* simple = as<osg::SimpleMaterial>(material);
    if (!simple) {
        glColor4f(0.8f, 0.8f, 0.8f, 1.f);  // the plain grey of geometry with no material
        return;
    }
    const osg::Color3f& diffuse = simple->getDiffuse();
    float value[4];
    for (int i = 0; i < 3; ++i) value[i] = std::isfinite(diffuse[i]) ? std::clamp(diffuse[i], 0.f, 1.f) : 0.f;
    value[3] = 1.f - transparencyOf(material);
    glColor4fv(value);
}

void drawTriangles(const osg::Geometry& geometry) {
    const std::vector<osg::Pnt3f>& positions = geometry.getPositions();
    const std::vector<osg::Vec3f>& normals = geometry.getNormals();
    const osg::UInt32* indices = geometry.getIndices().data();
    const GLsizei count = GLsizei(geometry.getTriangleCount() * 3);
    if (normals.size() == positions.size()) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof(osg::Pnt3f), positions.data());
        glNormalPointer(GL_FLOAT, sizeof(osg::Vec3f), normals.data());
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, indices);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        return;
    }
    glBegin(GL_TRIANGLES);
    for (GLsizei i = 0; i + 2 < count; i += 3) {
        const osg::Pnt3f& a = positions[indices[i]];
        const osg::Pnt3f& b = positions[indices[i + 1]];
        const osg::Pnt3f& c = positions[indices[i + 2]];
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        glNormal3f(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]);
        glVertex3fv(a.getValues());
        glVertex3fv(b.getValues());
        glVertex3fv(c.getValues());
    }
    glEnd();
}

void drawLines(const osg::Geometry& geometry) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(osg::Pnt3f), geometry.getPositions().data());
    glDrawElements(GL_LINES, GLsizei(geometry.getLineCount() * 2), GL_UNSIGNED_INT, geometry.getLineIndices().data());
    glDisableClientState(GL_VERTEX_ARRAY);
}

void drawItem(const DrawItem& item, const Camera& camera) {
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(camera.view.getValues());
    glMultMatrixf(item.world.getValues());
    // A mirroring placement turns its counter-clockwise triangles clockwise on the screen; the
    // front face turns with it, or two-sided lighting takes the side in view for the back and
    // lights it from behind.
    glFrontFace(item.mirrored ? GL_CW : GL_CCW);
    if (item.geometry->getTriangleCount() > 0) {
        applyMaterial(item.material);
        drawTriangles(*item.geometry);
    }
    if (item.geometry->getLineCount() > 0) {
        glDisable(GL_LIGHTING);
        applyLineColour(item.material);
        drawLines(*item.geometry);
        glEnable(GL_LIGHTING);
    }
}

double eyeDepth(const DrawItem& item, const Camera& camera) {
    const osg::Matrix& v = camera.view;
    return v.get(2, 0) * item.centre[0] + v.get(2, 1) * item.centre[1] + v.get(2, 2) * item.centre[2] + v.get(2, 3);
}

}  // namespace

void drawScene(const DrawList& list, const Camera& camera, float lineWidth) {
    glClearColor(backgroundColour[0], backgroundColour[1], backgroundColour[2], 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);
    // Surfaces a little behind their depth, so that a line segment lying on one (an edge drawn
    // beside its faces) is drawn over it rather than half hidden.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.f, 1.f);
    glLineWidth(lineWidth);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    double left, right, bottom, top;
    camera.frustum(left, right, bottom, top);
    glFrustum(left, right, bottom, top, camera.nearPlane, camera.farPlane);

    // The head light: set with no transform, so it moves with the camera. It comes from a little
    // above and left of the eye, so faces seen at equal angles (the three of a box seen in iso)
    // still differ.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float lightDirection[4] = {-0.25f, 0.35f, 1.f, 0.f}, white[4] = {1.f, 1.f, 1.f, 1.f},
                none[4] = {0.f, 0.f, 0.f, 1.f}, sceneAmbient[4] = {0.25f, 0.25f, 0.25f, 1.f};
    glLightfv(GL_LIGHT0, GL_POSITION, lightDirection);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glLightfv(GL_LIGHT0, GL_AMBIENT, none);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, sceneAmbient);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);

    std::vector<const DrawItem*> transparent;
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    for (const DrawItem& item : list.items) {
        if (transparencyOf(item.material) > 0.f)
            transparent.push_back(&item);
        else
            drawItem(item, camera);
    }
    if (transparent.empty()) return;
    // Farthest first; eye coordinates look along -z, so the farthest has the lowest depth.
    std::stable_sort(transparent.begin(), transparent.end(),
                     [&](const DrawItem* a, const DrawItem* b) { return eyeDepth(*a, camera) < eyeDepth(*b, camera); });
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const DrawItem* item : transparent) drawItem(*item, camera);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace PlmxmlHost

#pragma once
// Scenes made in a test rather than imported: a root node above one node per geometry.
#include "platform/osg/Geometry.h"
#include "platform/osg/Material.h"

#include <initializer_list>
#include <vector>

/// A material of diffuse colour (r, g, b).
inline osg::SimpleMaterialPtr diffuseMaterial(float r, float g, float b) {
    osg::SimpleMaterialPtr material = osg::SimpleMaterial::create();
    osg::beginEditCP(material);
    material->setDiffuse(osg::Color3f(r, g, b));
    osg::endEditCP(material);
    return material;
}

/// A geometry of `positions` with three indices per triangle and two per line segment, no normals.
inline osg::GeometryPtr makeGeometry(std::vector<osg::Pnt3f> positions, std::vector<osg::UInt32> triangles,
                                     std::vector<osg::UInt32> lines, const osg::MaterialPtr& material = {}) {
    osg::GeometryPtr geometry = osg::Geometry::create();
    osg::beginEditCP(geometry);
    geometry->setPositions(std::move(positions));
    geometry->setIndices(std::move(triangles));
    geometry->setLineIndices(std::move(lines));
    geometry->setMaterial(material);
    osg::endEditCP(geometry);
    return geometry;
}

/// A root node holding one node per geometry, in order.
inline osg::NodePtr sceneOf(std::initializer_list<osg::GeometryPtr> geometries) {
    osg::NodePtr root = osg::Node::create();
    for (const osg::GeometryPtr& geometry : geometries) {
        osg::NodePtr shown = osg::Node::create();
        osg::beginEditCP(shown);
        shown->setCore(geometry);
        osg::endEditCP(shown);
        osg::beginEditCP(root);
        root->addChild(shown);
        osg::endEditCP(root);
    }
    return root;
}

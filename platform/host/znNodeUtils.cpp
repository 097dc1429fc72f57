#include "platform/host/znNodeUtils.h"

#include "platform/host/Transform3D.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
const std::string fileInfoKey = "fileInfo";
const std::string fileInfoExtraKey = "fileInfoExtra";

/// True when `a` and `b` agree within a tolerance relative to the larger of their elements.
bool sameMatrix(const osg::Matrix& a, const osg::Matrix& b) {
    // The tolerance is at least 1e-4: matrices that agree that closely need no search for the
    // largest element, which is most of them.
    if (a.equals(b, 1e-4f)) return true;
    float largest = 1.f;
    for (int i = 0; i < 16; ++i)
        largest = std::max({largest, std::fabs(a.getValues()[i]), std::fabs(b.getValues()[i])});
    return a.equals(b, 1e-4f * largest);
}
}  // namespace

void znNodeUtils::setName(const osg::NodePtr& node, const std::string& name, bool, const osg::NodePtr&) {
    osg::setName(node, name);
}

void znNodeUtils::setName(const osg::NodePtr& node, const osg::NamePtr& name, bool, const osg::NodePtr&) {
    osg::setName(node, name);
}

void znNodeUtils::setFileInfo(const osg::NodePtr& node, const std::string& path, const char* extra) {
    if (!node) return;
    node->setAttachment(fileInfoKey, path);
    if (extra) node->setAttachment(fileInfoExtraKey, extra);
}

const std::string* znNodeUtils::getFileInfo(const osg::NodePtr& node) {
    return node ? node->findAttachment(fileInfoKey) : nullptr;
}

osg::NodePtr znNodeUtils::convertTransformToTransform3D(const osg::NodePtr& node) {
    if (!node) return node;
    const osg::NodeCorePtr& core = node->getCore();
    // Only a plain transform: a component transform (the host's own included) stays as it is.
    if (!core || &core->getType() != &osg::Transform::getClassType()) return node;
    const osg::Matrix& matrix = static_cast<const osg::Transform&>(*core).getMatrix();

    osg::Vec3f translation, scale;
    osg::Quaternion rotation, scaleOrientation;
    if (!matrix.getTransform(translation, rotation, scale, scaleOrientation)) return node;
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(translation[i]) || !std::isfinite(scale[i])) return node;

    osg::Transform3DPtr converted = osg::Transform3D::create();
    osg::beginEditCP(converted);
    converted->setComponents(translation, rotation, scale, scaleOrientation);
    osg::endEditCP(converted);
    if (!sameMatrix(converted->getMatrix(), matrix)) return node;

    // Every node that shares the old core takes the new one, so the sharing survives. The old
    // core is kept alive until the last node has let go of it.
    const osg::NodeCorePtr old = core;
    const auto hand = [&converted](osg::Node* user) {
        user->beginEdit(osg::AllFields);
        user->setCore(converted);
        user->endEdit(osg::AllFields);
    };
    if (old->getParents().size() == 1) {
        hand(old->getParents().front());
    } else {
        // In their order, so the new core lists its nodes as the old one did.
        const std::vector<osg::Node*> sharing(old->getParents().begin(), old->getParents().end());
        for (osg::Node* user : sharing) hand(user);
    }
    return node;
}

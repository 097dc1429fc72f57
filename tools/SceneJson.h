#pragma once
#include "platform/osg/Node.h"
#include "tools/JsonWriter.h"
#include "tools/ObjectNumbering.h"

namespace PlmxmlHost {

/// Writes a subtree as JSON: per node its name (null when none was set), traversal flag, file
/// info when it carries some, its core by type and its children in index order, depth first
/// without recursion. Cores and materials carry the numbers `cores` and `materials` give them,
/// so shared objects show equal ids. A null node is written as null.
void writeSceneJson(JsonWriter& json, const osg::NodePtr& root, ObjectNumbering& cores, ObjectNumbering& materials);

}  // namespace PlmxmlHost

#pragma once
#include "platform/osg/Node.h"
#include "tools/EntryListing.h"
#include "tools/view/GltfExport.h"

#include <string>

namespace PlmxmlHost {

/// The extras of the node each entry stands for: the entry's id, its element's name (the part's
/// or the revision's), the geometry file its node shows (relative to the PLM XML file's folder
/// when it lies there; the PLM XML file's name for the root entry) and its user values. Where entries share a node, the first one's id, name and file are
/// written and the user values of all of them, in id order.
NodeExtras entryExtras(ListedStructure& structure, const std::string& documentPath);

/// The entries as the page needs them, one JSON array in id order: `{"id", "parent" (null for
/// the root), "name" (as the import gives it), "active", "node" (the id of the entry whose glTF
/// node the entry's node is: its own, or that of the first entry on the same node; null without
/// a node), "world" (the node's world matrix in millimetres, four rows of four numbers row by
/// row; null without a node), "userValues": [[title, value], ...]}`.
std::string pageEntriesJson(ListedStructure& structure, const osg::NodePtr& root);

}  // namespace PlmxmlHost

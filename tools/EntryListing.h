#pragma once
#include "platform/osg/Node.h"
#include "visualization/PLMXMLProductStructure.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace PlmxmlHost {

/// A PLM XML product structure that a client keeps after building it, with the load state of
/// each entry readable by id.
class ListedStructure : public Kelo::Visualization::PLMXMLProductStructure {
public:
    Kelo::Visualization::EntryLoadState getLoadState(unsigned int id) const {
        checkId(id);
        return entries[id]->getLoadState();
    }
    /// The scene node the entry stands for.
    const osg::NodePtr& getNode(unsigned int id) const {
        checkId(id);
        return entries[id]->getNode();
    }
    /// The node that receives the entry's loaded geometry; null for none.
    const osg::NodePtr& getGeometryHolder(unsigned int id) const {
        checkId(id);
        return entries[id]->getGeometryHolder();
    }
    /// The document element the entry stands for; null for none.
    const Kelo::XML::CAD::CADBase* getElement(unsigned int id) const {
        checkId(id);
        return entries[id]->getElement();
    }
    /// Stands for "no parent" among the parent ids.
    static constexpr unsigned int noParent = ~0u;
    /// The parent of every entry by id; noParent for the root.
    std::vector<unsigned int> getParentIds();
    /// The user values of the entry's element as (title, value) pairs in document order; none
    /// without an element or user data.
    std::vector<std::pair<std::string, std::string>> getUserValues(unsigned int id) const;
    /// The user data text of the entry (the element's values, an occurrence's revision's after
    /// them) with each title and value written as a JSON string literal, so that quotes,
    /// backslashes and line breaks in them cannot be taken for the text's own; "" where the
    /// user data text is "".
    std::string getEscapedUserDataText(unsigned int id) const;
};

/// Builds `structure` from `path` as an import does: the host's "import referenced files" option,
/// load, build, the load of every entry in id order, then the host's transform conversion of
/// every node, each before its children. Answers the root; null (with a host log line) when the
/// file could not be read.
osg::NodePtr buildLikeImport(ListedStructure& structure, const std::string& path);

/// Lists every entry in id order: id, parent, name, load state, flags, child ids and the user
/// data; as text, with the entry's placement within its parent entry (translation, rotation and
/// scale taken from its matrix) and the user values escaped, or as a JSON array with the transform
/// components of the entry's own node and the user data text as the entry operations give them.
void printEntries(std::ostream& out, ListedStructure& structure, bool json);

}  // namespace PlmxmlHost
